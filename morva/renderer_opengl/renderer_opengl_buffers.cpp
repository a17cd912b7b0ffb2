#include <morva/renderer_opengl/renderer_opengl.h>

namespace morva {

// Mesh vertex buffers and drawing.
// Operations without a back end yet give their failure result: 0, -1 for
// locations, false, null, or nothing.

int RendererOpenGL::vertex_buffer_prepare(MeshData*)
{
    return 0;
}

int RendererOpenGL::vertex_buffer_prepare_separate_arrays(MeshData*)
{
    return 0;
}

void RendererOpenGL::vertex_buffer_draw(MeshData*) {}

int RendererOpenGL::vertex_buffer_draw_with_shader_effect(MeshData*, GpuProgramData*)
{
    return 0;
}

int RendererOpenGL::vertex_buffer_finish(MeshData*)
{
    return 0;
}

int RendererOpenGL::vertex_buffer_kill(MeshData*)
{
    return 0;
}

int RendererOpenGL::vertex_buffer_resize(MeshData*)
{
    return 0;
}

void RendererOpenGL::force_buffer_object_usage(BUFFER_OBJECT_USAGE vertex_usage,
                                               BUFFER_OBJECT_USAGE index_usage)
{
    m_forced_usage_vertex = vertex_usage;
    m_forced_usage_index = index_usage;
}

} // namespace morva
