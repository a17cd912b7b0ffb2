#include <morva/renderer_opengl/renderer_opengl.h>

namespace morva {

// Vertex pool and polyline drawing.
// Operations without a back end yet give their failure result: 0, -1 for
// locations, false, null, or nothing.

int RendererOpenGL::vertex_pool_render(VertexPoolData*) { return 0; }

int RendererOpenGL::vertex_pool_render_prepare(VertexPoolData*) { return 0; }

int RendererOpenGL::vertex_pool_render_draw(VertexPoolData*) { return 0; }

int RendererOpenGL::vertex_pool_render_finish(VertexPoolData*) { return 0; }

int RendererOpenGL::vertex_pool_kill(VertexPoolData*) { return 0; }

void RendererOpenGL::vertex_pool_memory_barriers() { memory_barrier(0x1001); }

int RendererOpenGL::polyline_vb_prepare(PolylineData*) { return 0; }

int RendererOpenGL::polyline_vb_prepare_gl2(PolylineData*) { return 0; }

void RendererOpenGL::polyline_vb_draw(PolylineData*, int, int) {}

int RendererOpenGL::polyline_vb_finish(PolylineData*) { return 0; }

void RendererOpenGL::polyline_vb_kill(PolylineData*) {}

} // namespace morva
