// SPDX-License-Identifier: MIT
#pragma once

// What the program tests share: programs made as a host makes them, the few
// OpenGL calls the tests make themselves (reading state back), and a draw
// of one triangle that covers the window.

#include "support/gl_fixture.h"

#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_data.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

namespace morva_test {

struct GlCalls {
    PFNGLGETUNIFORMFVPROC GetUniformfv;
    PFNGLGETUNIFORMIVPROC GetUniformiv;
    PFNGLGETUNIFORMUIVPROC GetUniformuiv;
    PFNGLGETUNIFORMDVPROC GetUniformdv;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLGETATTRIBLOCATIONPROC GetAttribLocation;
    PFNGLVERTEXATTRIB4FPROC VertexAttrib4f;
    PFNGLGENVERTEXARRAYSPROC GenVertexArrays;
    PFNGLBINDVERTEXARRAYPROC BindVertexArray;
    PFNGLDELETEVERTEXARRAYSPROC DeleteVertexArrays;
    PFNGLGENBUFFERSPROC GenBuffers;
    PFNGLDELETEBUFFERSPROC DeleteBuffers;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLBUFFERDATAPROC BufferData;
    PFNGLBINDBUFFERBASEPROC BindBufferBase;
    PFNGLGETBUFFERSUBDATAPROC GetBufferSubData;
    PFNGLMEMORYBARRIERPROC MemoryBarrier;
    PFNGLISSHADERPROC IsShader;
    PFNGLGETATTACHEDSHADERSPROC GetAttachedShaders;
};

// Resolved on first use; needs a current context.
const GlCalls& gl();

// A program file text: each stage after its marker.
struct StageText {
    const char* marker;
    const char* text;
};
std::string program_file(const std::vector<StageText>& stages);

// Created through the manager as a host creates it (the terminating zero
// counted, as when a file is read).
morva::GpuProgram* make_program(morva::RendererOpenGL* renderer, const std::string& text, const char* name);

// One triangle over the whole window, vertex positions made from
// gl_VertexID: no vertex arrays needed, a vertex array object bound for the
// core profile's sake.
void draw_cover(GLenum mode = GL_TRIANGLES);

GLuint current_program();

// Stages a vertex shader can pair with: the cover triangle, and a pixel
// shader writing one colour.
extern const char* const kCoverVertex;
std::string solid_pixel(float r, float g, float b);

} // namespace morva_test
