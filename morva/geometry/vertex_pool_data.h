// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/vertex.h>
#include <morva/geometry/vertex_attrib_array.h>
#include <morva/renderer_opengl/renderer_types.h>

#include <cstddef>

namespace morva {

// The vertices of a point pool and the record through which the renderer
// keeps its buffers. Interleaved pools hold 96-byte `Vertex` records; a
// separate-layout pool holds positions (vec3), normals (vec3) and colours
// (vec4) in arrays of their own. Buffer names, the vertex array object and
// the renderer id belong to the renderer; writers raise the changed flags
// and the renderer uploads and clears them.
class MORVA_API VertexPoolData {
public:
    VertexPoolData();
    virtual ~VertexPoolData();
    VertexPoolData(const VertexPoolData&) = delete;
    VertexPoolData& operator=(const VertexPoolData&) = delete;

    // n interleaved vertices, white; 0 for n = 0 or when memory runs out.
    int init(size_t n);
    int init_v2(size_t n, bool separate);
    int cleanup();

    void set_use_generic_vertex_attribs_state(bool state) { use_generic_vertex_attribs = state; }
    bool get_use_generic_vertex_attribs_state() const { return use_generic_vertex_attribs; }

    Vertex* vertices = nullptr;
    size_t vertex_count = 0;
    unsigned int vertex_array_id = 0;
    // The vertex buffer, and the shader storage buffer when one was made:
    // one buffer serves both, so compute results are drawn without a copy.
    unsigned int buffer_id = 0;
    BUFFER_OBJECT_USAGE buffer_usage = BUFFER_OBJECT_USAGE_STATIC_DRAW;
    void* mapped_pointer = nullptr;
    bool vertices_changed = false;
    bool positions_changed = false;
    bool colors_changed = false;
    bool color_attrib_on = true;
    bool normal_attrib_on = true;
    bool fifth_attrib_flag = true;
    int renderer_id = 0;
    int render_start_offset = 0;
    // 0 or less: from the start offset to the end.
    int render_vertex_count = -1;
    bool use_generic_vertex_attribs = true;
    bool separate_arrays = false;
    VertexAttribArray_3f positions;
    VertexAttribArray_3f normals;
    VertexAttribArray colors;
    // Bytes the renderer gave the buffer; a pool re-initialised to another
    // size gets new storage instead of drawing past the old one. 0 when
    // unknown (a storage buffer made by the host's own calls).
    size_t buffer_size = 0;
};

} // namespace morva
