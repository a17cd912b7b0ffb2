// SPDX-License-Identifier: MIT
#pragma once

// Mesh buffer handling shared by the OpenGL renderer's two vertex paths
// (generic attributes and client arrays). Renderer sources only: it brings
// in the OpenGL headers.

#include <morva/geometry/mesh_data.h>
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/gl_features.h>
#include <morva/renderer_opengl/renderer_types.h>

#include <cstddef>

namespace morva {

class RendererOpenGL;

// Where one core attribute is read from inside the vertex buffer.
struct MeshAttribSlot {
    bool present = false;
    int dim = 0;
    int location = -1;
    unsigned int element_size = 0;
    GLsizei stride = 0;
    size_t offset = 0;
};

// Byte layout of a mesh's vertex buffer: the interleaved records or the
// separate blocks, then one block of four floats per vertex for each user
// attribute array.
struct MeshBufferLayout {
    MeshAttribSlot attribs[kVertexAttribCount];
    size_t user_offset = 0;
    size_t user_block_size = 0;
    size_t size = 0;

    size_t user_block_offset(size_t array) const { return user_offset + array * user_block_size; }
};

void mesh_buffer_layout(MeshData* data, MeshBufferLayout* layout);

// What the mesh paths take from the renderer.
struct MeshGl {
    const MORVA_Renderer_OpenGL_Func* gl;
    const GlFeatures* features;
    // Forced usages as OpenGL values; 0 = the mesh's own.
    GLenum forced_vertex_usage;
    GLenum forced_index_usage;
    int renderer_id;
    // Where failures are logged; may be null.
    RendererOpenGL* renderer;
};

// OpenGL usage of a BUFFER_OBJECT_USAGE; static draw for DEFAULT and for
// anything outside the enumeration.
GLenum gl_buffer_usage(BUFFER_OBJECT_USAGE usage);

bool mesh_buffer_objects_usable(const MeshGl& m);
// Forgets the mesh's vertex array object (deleting it when the entry points
// exist); the next generic-attribute prepare records a new one.
void mesh_delete_vertex_array(const MeshGl& m, MeshData* data);
bool mesh_vertex_arrays_usable(const MeshGl& m);

// Generic-attribute path: one vertex array object per mesh. Both layouts
// go through the same prepare; the mesh's flag picks the layout.
int vertex_buffer_prepare_gl3(const MeshGl& m, MeshData* data);
// The prepare of a mesh whose buffers are up to date and whose vertex
// array object is recorded: that object bound, decided without asking the
// driver anything. False when the mesh needs the full prepare.
bool vertex_buffer_rebind_gl3(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data);
void vertex_buffer_draw_gl3(const MeshGl& m, MeshData* data);
int vertex_buffer_finish_gl3(const MeshGl& m, MeshData* data);
int vertex_buffer_kill_gl3(const MeshGl& m, MeshData* data);

// Client-array path of OpenGL 2 (compatibility contexts only).
int vertex_buffer_prepare_gl2(const MeshGl& m, MeshData* data);
int vertex_buffer_prepare_separate_arrays_gl2(const MeshGl& m, MeshData* data);
void vertex_buffer_draw_gl2(const MeshGl& m, MeshData* data);
int vertex_buffer_finish_gl2(const MeshGl& m, MeshData* data);
int vertex_buffer_kill_gl2(const MeshGl& m, MeshData* data);

// Creates what is missing and uploads what is marked as changed, the
// instance buffer only when `instances` is set. A vertex or instance buffer
// whose blocks moved (their counts changed since they were placed) gets
// storage that holds them, is written again whole, and the vertex array
// object that pointed at the old places is dropped. False, with a log
// line, when the driver gives no storage.
bool mesh_prepare_buffers(const MeshGl& m, MeshData* data, const MeshBufferLayout& layout, bool instances);

// The per-instance arrays in buffer order; those without data take no room.
struct MeshInstanceArray {
    VertexAttribArray* array;
    bool* dirty;
};
constexpr int kMeshInstanceArrayCount = 5;
void mesh_instance_arrays(MeshData* data, MeshInstanceArray out[kMeshInstanceArrayCount]);

// Storage usage the renderer picks: a forced usage wins, else the mesh's,
// which becomes static draw when the mesh chose none.
GLenum mesh_usage(GLenum forced, int* mesh_usage);

// Buffer creation and uploads of what the mesh marks as changed. Each
// leaves GL_ARRAY_BUFFER and GL_ELEMENT_ARRAY_BUFFER unbound.
bool mesh_vertex_layout_moved(const MeshData* data);
// True when the mesh's buffers hold all it has, placed as it now wants
// them: a prepare would upload nothing.
bool mesh_buffers_up_to_date(MeshData* data);
// Faces or quad edges wait for their first or a new upload.
bool mesh_index_upload_pending(const MeshData* data);
// Creates the vertex buffer when missing, gives it storage of the layout's
// size when it has another, records the counts and marks every block
// changed.
bool mesh_lay_out_vertex_buffer(const MeshGl& m, MeshData* data, const MeshBufferLayout& layout,
                                GLenum usage);
void mesh_upload_vertices(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data,
                          const MeshBufferLayout& layout);
bool mesh_upload_instances(const MeshGl& m, MeshData* data, bool* moved);
void mesh_upload_faces(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data, GLenum usage);
void mesh_upload_quad_edges(const MORVA_Renderer_OpenGL_Func& gl, MeshData* data, GLenum usage);

// The face array the index width selects, its bytes per index, and the
// GL index type; null when the mesh has no faces of that width.
const void* mesh_face_array(const MeshData* data);
GLsizei mesh_index_size(const MeshData* data);
GLenum mesh_index_type(const MeshData* data);

// The non-indexed range [draw start, draw end) clipped to the vertices
// the buffer holds.
void mesh_draw_range(const MeshData* data, GLint* first, GLsizei* count);

// True when the next draw reads quad edges rather than faces.
bool mesh_draws_quad_edges(const MeshData* data);
// The element buffer the next draw reads from (0 = none).
GLuint mesh_drawn_index_buffer(const MeshData* data);

} // namespace morva
