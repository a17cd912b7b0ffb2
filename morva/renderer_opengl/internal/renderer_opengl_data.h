// SPDX-License-Identifier: MIT
#pragma once

// Private record of RendererOpenGL, shared by the renderer's sources.

#include <morva/renderer_opengl/internal/gl_features.h>
#include <morva/renderer_opengl/renderer_opengl.h>

#include <unordered_set>
#include <vector>

namespace morva {

struct RendererOpenGL::RendererOpenGLData {
    // Names of the textures this renderer created.
    std::vector<unsigned int> texture_names;
    // What the current context offers; read at start, or on first need.
    GlFeatures features;
    bool features_read = false;
    // Program objects whose link failure has been reported, so a host that
    // binds a broken program every frame gets one report, not one a frame.
    std::unordered_set<unsigned int> reported_link_failures;
};

// The features of the renderer's context, read once a context is current.
const GlFeatures& renderer_features(RendererOpenGL::RendererOpenGLData* data);

} // namespace morva
