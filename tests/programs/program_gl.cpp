/*
 * Helpers for tests that run programs through the renderer. The GL entry points are resolved once
 * into a shared table, and the context's version is reported as one number. Program text is
 * assembled from stage markers and sources and created through GpuProgramMgr. draw_cover draws one
 * screen-covering triangle without vertex buffers, and current_program reports which program is
 * bound. kCoverVertex and the text from solid_pixel give a vertex source and a single-colour
 * fragment source.
 */
#include "program_gl.h"

#include <morva/shading/gpu_program_mgr.h>

#include <cstdio>
#include <cstring>

namespace morva_test {

namespace {

// Casts whatever pointer gl_proc gives for `name` to the function-pointer type T.
template <class T> T proc(const char* name) { return reinterpret_cast<T>(gl_proc(name)); }

} // namespace

const GlCalls& gl()
{
    // Built on the first call and reused after that.
    static const GlCalls calls = {
        proc<PFNGLGETUNIFORMFVPROC>("glGetUniformfv"),
        proc<PFNGLGETUNIFORMIVPROC>("glGetUniformiv"),
        proc<PFNGLGETUNIFORMUIVPROC>("glGetUniformuiv"),
        proc<PFNGLGETUNIFORMDVPROC>("glGetUniformdv"),
        proc<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation"),
        proc<PFNGLGETATTRIBLOCATIONPROC>("glGetAttribLocation"),
        proc<PFNGLVERTEXATTRIB4FPROC>("glVertexAttrib4f"),
        proc<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays"),
        proc<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray"),
        proc<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays"),
        proc<PFNGLGENBUFFERSPROC>("glGenBuffers"),
        proc<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers"),
        proc<PFNGLBINDBUFFERPROC>("glBindBuffer"),
        proc<PFNGLBUFFERDATAPROC>("glBufferData"),
        proc<PFNGLBINDBUFFERBASEPROC>("glBindBufferBase"),
        proc<PFNGLGETBUFFERSUBDATAPROC>("glGetBufferSubData"),
        proc<PFNGLMEMORYBARRIERPROC>("glMemoryBarrier"),
        proc<PFNGLISSHADERPROC>("glIsShader"),
        proc<PFNGLGETATTACHEDSHADERSPROC>("glGetAttachedShaders"),
    };
    return calls;
}

int gl_version()
{
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // For example, version 4.5 gives 45.
    return major * 10 + minor;
}

std::string program_file(const std::vector<StageText>& stages)
{
    std::string text = "// morva test program\n";
    for (const StageText& s : stages) {
        text += s.marker;
        text += s.text;
    }
    return text;
}

morva::GpuProgram* make_program(morva::RendererOpenGL* renderer, const std::string& text, const char* name)
{
    return morva::GpuProgramMgr::get()->create_gpu_program_from_memory(renderer, text.c_str(),
                                                                       text.size() + 1, name);
}

void draw_cover(GLenum mode)
{
    // The vertex shader positions come from gl_VertexID, so an empty vertex array object is enough
    // to draw. glFinish makes the draw complete before this returns.
    GLuint vao = 0;
    gl().GenVertexArrays(1, &vao);
    gl().BindVertexArray(vao);
    glDrawArrays(mode, 0, 3);
    glFinish();
    gl().BindVertexArray(0);
    gl().DeleteVertexArrays(1, &vao);
}

GLuint current_program()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return static_cast<GLuint>(program);
}

// The corners (-1,-1), (3,-1) and (-1,3) form one triangle that covers the whole clip square from
// -1 to 1.
const char* const kCoverVertex = R"(
#version 330
const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
)";

std::string solid_pixel(float r, float g, float b)
{
    char text[256];
    // Each channel is written with three decimals, e.g. 0.5 becomes 0.500. The leading newline
    // puts #version at the start of a line after whatever comes before it.
    std::snprintf(text, sizeof(text),
                  "\n#version 330\nout vec4 color;\nvoid main() { color = vec4(%.3f, %.3f, %.3f, 1.0); }\n",
                  r, g, b);
    return text;
}

} // namespace morva_test
