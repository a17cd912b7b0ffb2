// SPDX-License-Identifier: MIT
#include "program_gl_support.h"

#include <morva/shading/gpu_program_mgr.h>

#include <cstdio>
#include <cstring>

namespace morva_test {

const GlCalls& gl()
{
    // The initialisers are matched to GlCalls fields by position, so their order must follow the
    // order the struct declares its fields in. As a function-local static, the table is built
    // once, on the first call.
    static const GlCalls calls = {
        gl_proc_as<PFNGLGETUNIFORMFVPROC>("glGetUniformfv"),
        gl_proc_as<PFNGLGETUNIFORMIVPROC>("glGetUniformiv"),
        gl_proc_as<PFNGLGETUNIFORMUIVPROC>("glGetUniformuiv"),
        gl_proc_as<PFNGLGETUNIFORMDVPROC>("glGetUniformdv"),
        gl_proc_as<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation"),
        gl_proc_as<PFNGLGETATTRIBLOCATIONPROC>("glGetAttribLocation"),
        gl_proc_as<PFNGLVERTEXATTRIB4FPROC>("glVertexAttrib4f"),
        gl_proc_as<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays"),
        gl_proc_as<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray"),
        gl_proc_as<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays"),
        gl_proc_as<PFNGLGENBUFFERSPROC>("glGenBuffers"),
        gl_proc_as<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers"),
        gl_proc_as<PFNGLBINDBUFFERPROC>("glBindBuffer"),
        gl_proc_as<PFNGLBUFFERDATAPROC>("glBufferData"),
        gl_proc_as<PFNGLBINDBUFFERBASEPROC>("glBindBufferBase"),
        gl_proc_as<PFNGLGETBUFFERSUBDATAPROC>("glGetBufferSubData"),
        gl_proc_as<PFNGLMEMORYBARRIERPROC>("glMemoryBarrier"),
        gl_proc_as<PFNGLISSHADERPROC>("glIsShader"),
        gl_proc_as<PFNGLGETATTACHEDSHADERSPROC>("glGetAttachedShaders"),
    };
    return calls;
}

std::string program_file(const std::vector<StageText>& stages)
{
    // The leading comment line comes before the first marker, so each stage's text follows
    // straight after its own marker.
    std::string text = "// morva test program\n";
    for (const StageText& s : stages) {
        // Markers and texts are joined with no separator. Stage texts that begin with "\n" (raw
        // literals, solid_pixel) end the marker's line that way.
        text += s.marker;
        text += s.text;
    }
    return text;
}

morva::GpuProgram* make_program(morva::RendererOpenGL* renderer, const std::string& text, const char* name)
{
    // c_str() always ends in a zero, so the text.size() + 1 bytes passed can all be read.
    return morva::GpuProgramMgr::get()->create_gpu_program_from_memory(renderer, text.c_str(),
                                                                       text.size() + 1, name);
}

void draw_cover(GLenum mode)
{
    // A vertex array object is created and deleted on each call, so no vertex array state is left
    // bound afterwards.
    GLuint vao = 0;
    gl().GenVertexArrays(1, &vao);
    gl().BindVertexArray(vao);
    // Three vertices, with no buffers attached. glFinish waits until the draw is done, so
    // read-backs made after the call see its result.
    glDrawArrays(mode, 0, 3);
    glFinish();
    gl().BindVertexArray(0);
    gl().DeleteVertexArrays(1, &vao);
}

GLuint current_program()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // GL_CURRENT_PROGRAM is read as a GLint and returned as the unsigned program name; 0 means no
    // program is current.
    return static_cast<GLuint>(program);
}

// The corners (-1,-1), (3,-1) and (-1,3) make one oversized triangle that contains the whole
// [-1,1] square, so every pixel is covered.
const char* const kCoverVertex = R"(
#version 330
const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
)";

std::string solid_pixel(float r, float g, float b)
{
    char text[256];
    // Each channel is written with %.3f; for example, 0.5 becomes 0.500. The text starts with "\n"
    // so it leaves the marker's line.
    std::snprintf(text, sizeof(text),
                  "\n#version 330\nout vec4 color;\nvoid main() { color = vec4(%.3f, %.3f, %.3f, 1.0); }\n",
                  r, g, b);
    return text;
}

} // namespace morva_test
