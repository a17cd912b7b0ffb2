// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/gl_errors.h>

#include <GL/gl.h>

namespace morva {

namespace {

// A context may hold one flag per kind of error; a lost context can keep
// answering, so the read stops after a bounded number.
constexpr int kMaxErrorFlags = 16;

} // namespace

void gl_discard_errors() { gl_take_error(); }

unsigned int gl_take_error()
{
    GLenum first = GL_NO_ERROR;
    for (int i = 0; i < kMaxErrorFlags; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        if (first == GL_NO_ERROR)
            first = error;
    }
    return first;
}

} // namespace morva
