// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/render_target.h>

#include <morva/core/global_id.h>

namespace morva {

// Starts at zero size and zero samples, with the id GenId returns; m_api3d stays 0 here.
RenderTarget::RenderTarget() : m_id(GenId()), m_width(0), m_height(0), m_samples(0), m_api3d(0) {}

RenderTarget::~RenderTarget() = default;

} // namespace morva
