// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/geometry/polyline_data.h>
#include <morva/geometry/vertex_pool_data.h>
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>
#include <morva/renderer_opengl/internal/renderer_opengl_mesh.h>

#include <algorithm>

namespace morva {

// Vertex pools drawn as point sprites and polylines drawn as lines. Each
// record picks its path (generic attributes or client arrays) through its
// own flag, which the owning object copies from the active program.

namespace {

// Byte offsets of the four-float attributes inside one interleaved Vertex, 16 bytes apart;
// kVertexBytes is the stride from one vertex to the next.
constexpr size_t kVertexBytes = sizeof(Vertex);
constexpr size_t kColorOffset = 16;
constexpr size_t kNormalOffset = 32;
constexpr size_t kUv0Offset = 48;
constexpr size_t kUv1Offset = 64;
constexpr size_t kTangentOffset = 80;
// Generic slots of a pool: fixed, whatever the record's arrays say.
constexpr GLuint kPoolPositionSlot = 0;
constexpr GLuint kPoolColorSlot = 1;
constexpr GLuint kPoolNormalSlot = 2;
// Generic slot that the client-array finish of an interleaved pool disables when the record's
// fifth_attrib_flag is set.
constexpr GLuint kFifthAttribSlot = 5;

// With a buffer bound to GL_ARRAY_BUFFER, the pointer argument of the gl*Pointer calls is read as
// a byte offset into that buffer, so each offset is cast to a pointer.
const void* offset_ptr(size_t offset) { return reinterpret_cast<const void*>(offset); }

// Per-call bundle built by pool_gl: the entry points, the driver features, a usage that overrides
// every record's own (0 when there is none) and the id stamped into records that get a new buffer.
struct PoolGl {
    const MORVA_Renderer_OpenGL_Func& gl;
    const GlFeatures& features;
    GLenum forced_usage;
    int renderer_id;

    // Every path needs buffer objects. A missing entry point or an unloaded table makes prepare a
    // no-op that returns 0.
    bool buffers_usable() const
    {
        return gl.loaded && gl.glGenBuffers && gl.glDeleteBuffers && gl.glBindBuffer && gl.glBufferData &&
               gl.glBufferSubData;
    }
    // Vertex array objects are optional. Without them the attribute pointers are set again on
    // every prepare and undone on every finish.
    bool vertex_arrays_usable() const
    {
        return features.vertex_array_objects() && gl.glGenVertexArrays && gl.glBindVertexArray &&
               gl.glDeleteVertexArrays;
    }
    bool generic_usable() const
    {
        return buffers_usable() && gl.glEnableVertexAttribArray && gl.glDisableVertexAttribArray &&
               gl.glVertexAttribPointer;
    }
    // Point sprites and client arrays are gone from core profiles.
    bool legacy_usable() const { return buffers_usable() && !features.core_profile; }
};

// Points one generic slot at dim floats, stride bytes apart, starting offset bytes into whatever
// buffer is bound to GL_ARRAY_BUFFER, so that buffer must be bound first.
void enable_attrib(const MORVA_Renderer_OpenGL_Func& gl, GLuint slot, int dim, GLsizei stride, size_t offset)
{
    gl.glEnableVertexAttribArray(slot);
    gl.glVertexAttribPointer(slot, dim, GL_FLOAT, GL_FALSE, stride, offset_ptr(offset));
}

// [first, first + count) clipped to the vertices the buffer holds; count
// 0 or less means to the end.
void clip_range(size_t vertex_count, int first, int count, GLint* out_first, GLsizei* out_count)
{
    // A negative first starts at 0 and a first past the end clamps to vertex_count, so left never
    // underflows. Example: 10 vertices, first 4, count 0 gives first 4, count 6; count 20 also
    // gives 6; first 12 gives count 0 and the caller draws nothing.
    const size_t start = std::min(static_cast<size_t>(std::max(first, 0)), vertex_count);
    const size_t left = vertex_count - start;
    const size_t wanted = count > 0 ? std::min(static_cast<size_t>(count), left) : left;
    *out_first = static_cast<GLint>(start);
    *out_count = static_cast<GLsizei>(wanted);
}

// ---- Pools ------------------------------------------------------------

size_t pool_buffer_size(const VertexPoolData* d)
{
    // Separate layout holds every position, then every colour, in one buffer: 100 vertices take
    // 100*sizeof(vec3) position bytes followed by 100*sizeof(vec4) colour bytes. The interleaved
    // layout holds whole Vertex records.
    return d->separate_arrays ? d->vertex_count * (sizeof(vec3) + sizeof(vec4))
                              : d->vertex_count * kVertexBytes;
}

GLenum pool_usage(const PoolGl& p, const VertexPoolData* d)
{
    // A nonzero renderer-wide usage wins over the record's own. A record left at default gets
    // GL_STATIC_DRAW.
    if (p.forced_usage) {
        return p.forced_usage;
    }
    return d->buffer_usage != BUFFER_OBJECT_USAGE_DEFAULT ? gl_buffer_usage(d->buffer_usage) : GL_STATIC_DRAW;
}

// Creates the buffer or gives it new storage when the pool changed size,
// then uploads what changed. Leaves the buffer bound. True when a vertex
// array object recorded before is stale: the buffer name is new, or the
// colours of a separate layout moved with the vertex count.
bool pool_buffer_step(const PoolGl& p, VertexPoolData* d)
{
    const MORVA_Renderer_OpenGL_Func& gl = p.gl;
    const size_t size = pool_buffer_size(d);
    // buffer_id 0 marks a record with no buffer yet. The new buffer is tied to the renderer that
    // created it through renderer_id.
    const bool created = d->buffer_id == 0;
    if (created) {
        gl.glGenBuffers(1, &d->buffer_id);
        d->renderer_id = p.renderer_id;
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, d->buffer_id);
    // A recorded size of 0 on an existing buffer never counts as a resize, so only a real size
    // difference re-specifies storage.
    const bool resized = !created && d->buffer_size != 0 && d->buffer_size != size;
    if (created || resized) {
        // glBufferData uploads an interleaved pool whole, so its vertices_changed is cleared. A
        // separate pool gets empty storage and both halves are marked for the sub-uploads below.
        const void* initial = d->separate_arrays ? nullptr : d->vertices;
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), initial, pool_usage(p, d));
        d->buffer_size = size;
        d->vertices_changed = false;
        d->positions_changed = d->separate_arrays;
        d->colors_changed = d->separate_arrays;
    }
    const bool stale_layout = created || resized;
    // Colours start right after the positions, so this byte count is both the size of the position
    // upload and the offset of the colours.
    const size_t positions_bytes = d->vertex_count * sizeof(vec3);
    // An upload whose source pointer is null is skipped and keeps its changed flag, so it goes out
    // on a later call once the data exists.
    if (!d->separate_arrays && d->vertices_changed && d->vertices) {
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size), d->vertices);
        d->vertices_changed = false;
    }
    if (d->separate_arrays && d->positions_changed && d->positions.data) {
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(positions_bytes), d->positions.data);
        d->positions_changed = false;
    }
    if (d->separate_arrays && d->colors_changed && d->colors.data) {
        gl.glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(positions_bytes),
                           static_cast<GLsizeiptr>(d->vertex_count * sizeof(vec4)), d->colors.data);
        d->colors_changed = false;
    }
    return stale_layout;
}

void pool_point_generic_attribs(const MORVA_Renderer_OpenGL_Func& gl, const VertexPoolData* d)
{
    // Separate layout: positions as 3 packed floats (stride 0), colours as 4 packed floats
    // starting after all positions. Interleaved: the position is read as 4 floats, and colour and
    // normal are optional at their fixed offsets.
    if (d->separate_arrays) {
        enable_attrib(gl, kPoolPositionSlot, 3, 0, 0);
        enable_attrib(gl, kPoolColorSlot, 4, 0, d->vertex_count * sizeof(vec3));
        return;
    }
    const GLsizei stride = static_cast<GLsizei>(kVertexBytes);
    enable_attrib(gl, kPoolPositionSlot, 4, stride, 0);
    if (d->color_attrib_on) {
        enable_attrib(gl, kPoolColorSlot, 4, stride, kColorOffset);
    }
    if (d->normal_attrib_on) {
        enable_attrib(gl, kPoolNormalSlot, 4, stride, kNormalOffset);
    }
}

// Disables exactly the slots pool_point_generic_attribs enabled for the same flags, so the flags
// must not change between prepare and finish.
void pool_unpoint_generic_attribs(const MORVA_Renderer_OpenGL_Func& gl, const VertexPoolData* d)
{
    gl.glDisableVertexAttribArray(kPoolPositionSlot);
    if (d->separate_arrays || d->color_attrib_on) {
        gl.glDisableVertexAttribArray(kPoolColorSlot);
    }
    if (!d->separate_arrays && d->normal_attrib_on) {
        gl.glDisableVertexAttribArray(kPoolNormalSlot);
    }
}

int pool_prepare_generic(const PoolGl& p, VertexPoolData* d)
{
    if (!p.generic_usable()) {
        return 0;
    }
    const MORVA_Renderer_OpenGL_Func& gl = p.gl;
    // GL_ARRAY_BUFFER is left at 0 after prepare; each attribute pointer keeps the buffer it was
    // set with, which is why the buffer is rebound around every pointer setup.
    const bool stale_layout = pool_buffer_step(p, d);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (p.vertex_arrays_usable()) {
        // The layout is recorded into the vertex array only the first time or after
        // pool_buffer_step reports it stale. Otherwise binding the array alone restores the
        // pointers.
        const bool record = d->vertex_array_id == 0 || stale_layout;
        if (d->vertex_array_id == 0) {
            gl.glGenVertexArrays(1, &d->vertex_array_id);
        }
        gl.glBindVertexArray(d->vertex_array_id);
        if (record) {
            gl.glBindBuffer(GL_ARRAY_BUFFER, d->buffer_id);
            pool_point_generic_attribs(gl, d);
            gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    } else {
        // Without vertex arrays the pointers are set on every prepare and removed by
        // pool_unpoint_generic_attribs in finish.
        gl.glBindBuffer(GL_ARRAY_BUFFER, d->buffer_id);
        pool_point_generic_attribs(gl, d);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // The vertex program sets the point size. vertex_pool_render_finish disables this state and
    // the sprite state again.
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    if (!p.features.core_profile) {
        // gl_PointCoord only varies across a point with sprites on.
        glEnable(GL_POINT_SPRITE);
    }
    return 1;
}

int pool_prepare_client(const PoolGl& p, VertexPoolData* d)
{
    if (!p.legacy_usable()) {
        return 0;
    }
    // The buffer stays bound after pool_buffer_step, so the pointers below are offsets into it;
    // finish unbinds it. The stale flag matters only to vertex arrays, which this path does not
    // use.
    pool_buffer_step(p, d);
    if (d->separate_arrays) {
        glVertexPointer(3, GL_FLOAT, 0, offset_ptr(0));
        glEnableClientState(GL_VERTEX_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, offset_ptr(d->vertex_count * sizeof(vec3)));
        glEnableClientState(GL_COLOR_ARRAY);
    } else {
        const GLsizei stride = static_cast<GLsizei>(kVertexBytes);
        glVertexPointer(4, GL_FLOAT, stride, offset_ptr(0));
        glEnableClientState(GL_VERTEX_ARRAY);
        if (d->color_attrib_on) {
            glColorPointer(4, GL_FLOAT, stride, offset_ptr(kColorOffset));
            glEnableClientState(GL_COLOR_ARRAY);
        }
        if (d->normal_attrib_on) {
            glNormalPointer(GL_FLOAT, stride, offset_ptr(kNormalOffset));
            glEnableClientState(GL_NORMAL_ARRAY);
        }
    }
    // Point sprites are switched on here without a profile check, since legacy_usable has already
    // ruled out core profiles.
    glEnable(GL_POINT_SPRITE);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    return 1;
}

// ---- Polylines ----------------------------------------------------------

// Indexed by LINE_RENDER_MODE.
constexpr GLenum kLinePrimitives[] = {GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP};
// Keeps the table in step with the enum: adding a line render mode without a primitive fails to
// compile.
static_assert(sizeof(kLinePrimitives) / sizeof(kLinePrimitives[0]) == LINE_RENDER_MODE_LINE_LOOP + 1,
              "one primitive per line render mode");

// False for a render mode outside the table: such a polyline draws nothing.
bool polyline_primitive(const PolylineData* d, GLenum* primitive)
{
    // A tessellated polyline always draws patches, whatever its render mode.
    if (d->tessellation) {
        *primitive = GL_PATCHES;
        return true;
    }
    const int mode = d->render_mode;
    if (mode < 0 || mode > LINE_RENDER_MODE_LINE_LOOP) {
        return false;
    }
    *primitive = kLinePrimitives[mode];
    return true;
}

// As for pools: creates, re-specifies on a size change, uploads every
// vertex when anything changed; leaves the buffer bound.
bool polyline_buffer_step(const PoolGl& p, PolylineData* d)
{
    const MORVA_Renderer_OpenGL_Func& gl = p.gl;
    const size_t size = d->vertex_count * kVertexBytes;
    const bool created = d->vertex_buffer_id == 0;
    if (created) {
        gl.glGenBuffers(1, &d->vertex_buffer_id);
        d->renderer_id = p.renderer_id;
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, d->vertex_buffer_id);
    // Unlike a pool, any size difference re-specifies storage, including a difference from a
    // recorded size of 0.
    if (created || d->buffer_size != size) {
        // A usage of 0 becomes GL_STATIC_DRAW and is written back, so the record keeps it for
        // later re-specifications.
        if (d->vertex_buffer_usage == 0) {
            d->vertex_buffer_usage = GL_STATIC_DRAW;
        }
        const GLenum usage = p.forced_usage ? p.forced_usage : static_cast<GLenum>(d->vertex_buffer_usage);
        // Storage is created empty and both change flags are set, so the whole vertex array is
        // uploaded just below.
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, usage);
        d->buffer_size = size;
        d->positions_changed = true;
        d->colors_changed = true;
    }
    // Either flag uploads every vertex, not only the attribute that changed. With vertices null
    // nothing is sent, and the flags are cleared below either way.
    if ((d->positions_changed || d->colors_changed) && d->vertices) {
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size), d->vertices);
    }
    d->positions_changed = false;
    d->colors_changed = false;
    // Only a new buffer name makes a recorded vertex array stale here, since the interleaved
    // offsets do not depend on the vertex count.
    return created;
}

// One generic attribute of a polyline: whether it is on, the program location it feeds (negative
// means none) and its byte offset inside a Vertex.
struct PolylineSlot {
    bool on;
    int location;
    size_t offset;
};

// Fixed order: position (always on), colour, normal, two texture-coordinate sets, tangent. Point
// and unpoint walk the same table, so they stay symmetric.
void polyline_slots(const PolylineData* d, PolylineSlot out[6])
{
    out[0] = {true, d->positions.location, 0};
    out[1] = {d->color_on, d->colors.location, kColorOffset};
    out[2] = {d->normal_on, d->normals.location, kNormalOffset};
    out[3] = {d->uv0_on, d->uv0s.location, kUv0Offset};
    out[4] = {d->uv1_on, d->uv1s.location, kUv1Offset};
    out[5] = {d->tangent_on, d->tangents.location, kTangentOffset};
}

void polyline_point_generic_attribs(const MORVA_Renderer_OpenGL_Func& gl, const PolylineData* d)
{
    PolylineSlot slots[6];
    polyline_slots(d, slots);
    for (const PolylineSlot& s : slots) {
        // Every attribute goes out as 4 floats at the interleaved stride. A slot that is off or
        // has a negative location is skipped.
        if (s.on && s.location >= 0) {
            enable_attrib(gl, static_cast<GLuint>(s.location), 4, static_cast<GLsizei>(kVertexBytes),
                          s.offset);
        }
    }
}

void polyline_unpoint_generic_attribs(const MORVA_Renderer_OpenGL_Func& gl, const PolylineData* d)
{
    PolylineSlot slots[6];
    polyline_slots(d, slots);
    for (const PolylineSlot& s : slots) {
        if (s.on && s.location >= 0) {
            gl.glDisableVertexAttribArray(static_cast<GLuint>(s.location));
        }
    }
}

int polyline_prepare_generic(const PoolGl& p, PolylineData* d)
{
    if (!p.generic_usable()) {
        return 0;
    }
    const MORVA_Renderer_OpenGL_Func& gl = p.gl;
    const bool new_buffer = polyline_buffer_step(p, d);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Without vertex arrays the pointers are set on every prepare and removed again by
    // polyline_vb_finish.
    if (!p.vertex_arrays_usable()) {
        gl.glBindBuffer(GL_ARRAY_BUFFER, d->vertex_buffer_id);
        polyline_point_generic_attribs(gl, d);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        return 1;
    }
    // An existing vertex array over the same buffer already holds the pointers, so binding it is
    // enough. Changes to the on flags or locations after recording take effect only once a new
    // buffer is created.
    if (d->vertex_array_id != 0 && !new_buffer) {
        gl.glBindVertexArray(d->vertex_array_id);
        return 1;
    }
    if (d->vertex_array_id == 0) {
        gl.glGenVertexArrays(1, &d->vertex_array_id);
    }
    gl.glBindVertexArray(d->vertex_array_id);
    gl.glBindBuffer(GL_ARRAY_BUFFER, d->vertex_buffer_id);
    polyline_point_generic_attribs(gl, d);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    return 1;
}

void tex_coord_array(const MORVA_Renderer_OpenGL_Func& gl, GLenum unit, size_t offset)
{
    // glClientActiveTexture picks the unit that the next texture-coordinate pointer and client
    // state apply to. When it is absent, they go to whichever client unit is active.
    if (gl.glClientActiveTexture) {
        gl.glClientActiveTexture(unit);
    }
    glTexCoordPointer(4, GL_FLOAT, static_cast<GLsizei>(kVertexBytes), offset_ptr(offset));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void tex_coord_array_off(const MORVA_Renderer_OpenGL_Func& gl, GLenum unit)
{
    if (gl.glClientActiveTexture) {
        gl.glClientActiveTexture(unit);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

int polyline_prepare_client(const PoolGl& p, PolylineData* d)
{
    if (!p.legacy_usable()) {
        return 0;
    }
    const MORVA_Renderer_OpenGL_Func& gl = p.gl;
    polyline_buffer_step(p, d);
    const GLsizei stride = static_cast<GLsizei>(kVertexBytes);
    glVertexPointer(4, GL_FLOAT, stride, offset_ptr(0));
    glEnableClientState(GL_VERTEX_ARRAY);
    if (d->color_on) {
        glColorPointer(4, GL_FLOAT, stride, offset_ptr(kColorOffset));
        glEnableClientState(GL_COLOR_ARRAY);
    }
    if (d->normal_on) {
        glNormalPointer(GL_FLOAT, stride, offset_ptr(kNormalOffset));
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    if (d->uv0_on) {
        tex_coord_array(gl, GL_TEXTURE0, kUv0Offset);
    }
    if (d->uv1_on) {
        tex_coord_array(gl, GL_TEXTURE1, kUv1Offset);
        // The client unit goes back to 0 so later client-array calls act on unit 0.
        if (gl.glClientActiveTexture) {
            gl.glClientActiveTexture(GL_TEXTURE0);
        }
    }
    // Tangents have no fixed-function array, so even on this path they go through a generic slot,
    // and only when the program gave them a location.
    if (d->tangent_on && d->tangents.location >= 0 && gl.glEnableVertexAttribArray &&
        gl.glVertexAttribPointer) {
        enable_attrib(gl, static_cast<GLuint>(d->tangents.location), 4, stride, kTangentOffset);
    }
    return 1;
}

PoolGl pool_gl(const MORVA_Renderer_OpenGL_Func* gl, RendererOpenGL::RendererOpenGLData* data,
               BUFFER_OBJECT_USAGE forced, int renderer_id)
{
    // A default forced usage becomes 0, which PoolGl treats as no override.
    const GLenum usage = forced == BUFFER_OBJECT_USAGE_DEFAULT ? 0 : gl_buffer_usage(forced);
    return PoolGl{*gl, renderer_features(data), usage, renderer_id};
}

} // namespace

int RendererOpenGL::vertex_pool_render(VertexPoolData* data)
{
    // Runs prepare, draw and finish in this order and reports 1 whatever they return.
    vertex_pool_render_prepare(data);
    vertex_pool_render_draw(data);
    vertex_pool_render_finish(data);
    return 1;
}

int RendererOpenGL::vertex_pool_render_prepare(VertexPoolData* data)
{
    // Pending deferred state is applied before this record issues any GL call.
    flush_deferred_states();
    if (!data) {
        return 0;
    }
    const PoolGl p = pool_gl(m_gl, m_data, m_forced_usage_vertex, getid());
    // The record's own flag picks the path. Each path returns 0 when the entry points or the
    // profile it needs are missing.
    return data->use_generic_vertex_attribs ? pool_prepare_generic(p, data) : pool_prepare_client(p, data);
}

int RendererOpenGL::vertex_pool_render_draw(VertexPoolData* data)
{
    flush_deferred_states();
    // A pool never prepared (buffer_id 0) is not drawn.
    if (!data || !data->buffer_id) {
        return 0;
    }
    GLint first = 0;
    GLsizei count = 0;
    // The record's offset and count are clipped to its vertex count: 50 vertices with offset 40
    // and count 20 draw vertices 40 to 49.
    clip_range(data->vertex_count, data->render_start_offset, data->render_vertex_count, &first, &count);
    if (count > 0) {
        glDrawArrays(GL_POINTS, first, count);
    }
    return 1;
}

int RendererOpenGL::vertex_pool_render_finish(VertexPoolData* data)
{
    if (!data) {
        return 0;
    }
    const PoolGl p = pool_gl(m_gl, m_data, m_forced_usage_vertex, getid());
    const MORVA_Renderer_OpenGL_Func& gl = p.gl;
    // The point-size and sprite states set in prepare are reset even when prepare returned 0.
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    if (!p.features.core_profile) {
        glDisable(GL_POINT_SPRITE);
    }
    if (data->use_generic_vertex_attribs) {
        if (!p.generic_usable()) {
            return 1;
        }
        // With vertex arrays, unbinding the array is enough; the recorded pointers stay in it for
        // the next prepare.
        if (p.vertex_arrays_usable()) {
            gl.glBindVertexArray(0);
        } else {
            pool_unpoint_generic_attribs(gl, data);
        }
        return 1;
    }
    if (!p.legacy_usable()) {
        return 1;
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    // The same flag tests as pool_prepare_client, so only the arrays it enabled are disabled.
    if (data->separate_arrays || data->color_attrib_on) {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (!data->separate_arrays && data->normal_attrib_on) {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (!data->separate_arrays && data->fifth_attrib_flag && gl.glDisableVertexAttribArray) {
        gl.glDisableVertexAttribArray(kFifthAttribSlot);
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    return 1;
}

int RendererOpenGL::vertex_pool_kill(VertexPoolData* data)
{
    if (!data) {
        return 0;
    }
    const MORVA_Renderer_OpenGL_Func& gl = *m_gl;
    // Each delete runs only when its entry point exists. The names are zeroed regardless, so a
    // later prepare creates new objects.
    if (data->vertex_array_id && gl.glDeleteVertexArrays) {
        gl.glDeleteVertexArrays(1, &data->vertex_array_id);
    }
    if (data->buffer_id && gl.glDeleteBuffers) {
        gl.glDeleteBuffers(1, &data->buffer_id);
    }
    data->vertex_array_id = 0;
    data->buffer_id = 0;
    data->buffer_size = 0;
    return 1;
}

void RendererOpenGL::vertex_pool_memory_barriers() { memory_barrier(0x1001); }

int RendererOpenGL::polyline_vb_prepare(PolylineData* data)
{
    flush_deferred_states();
    if (!data) {
        return 0;
    }
    // Records that do not use generic attributes take the client-array path.
    if (!data->use_generic_vertex_attribs) {
        return polyline_vb_prepare_gl2(data);
    }
    const PoolGl p = pool_gl(m_gl, m_data, m_forced_usage_vertex, getid());
    return polyline_prepare_generic(p, data);
}

int RendererOpenGL::polyline_vb_prepare_gl2(PolylineData* data)
{
    flush_deferred_states();
    if (!data) {
        return 0;
    }
    const PoolGl p = pool_gl(m_gl, m_data, m_forced_usage_vertex, getid());
    return polyline_prepare_client(p, data);
}

void RendererOpenGL::polyline_vb_draw(PolylineData* data, int first, int count)
{
    flush_deferred_states();
    if (!data || !data->vertex_buffer_id) {
        return;
    }
    GLenum primitive = GL_LINES;
    if (!polyline_primitive(data, &primitive)) {
        // The error is logged once per process, not once per polyline, so later polylines with bad
        // modes stay silent.
        static bool reported = false;
        if (!reported) {
            reported = true;
            k_log_error("polyline render mode %d is not a line render mode; the polyline is not drawn.",
                        static_cast<int>(data->render_mode));
        }
        return;
    }
    GLint from = 0;
    GLsizei n = 0;
    // first and count come from the caller and are clipped like a pool's range; a count of 0 or
    // less draws to the end.
    clip_range(data->vertex_count, first, count, &from, &n);
    if (n > 0) {
        glDrawArrays(primitive, from, n);
    }
}

int RendererOpenGL::polyline_vb_finish(PolylineData* data)
{
    if (!data) {
        return 0;
    }
    const PoolGl p = pool_gl(m_gl, m_data, m_forced_usage_vertex, getid());
    const MORVA_Renderer_OpenGL_Func& gl = p.gl;
    if (data->use_generic_vertex_attribs) {
        if (!p.generic_usable()) {
            return 1;
        }
        // The vertex array is unbound only when the record has one; otherwise the generic pointers
        // are disabled one by one.
        if (data->vertex_array_id && p.vertex_arrays_usable()) {
            gl.glBindVertexArray(0);
        } else {
            polyline_unpoint_generic_attribs(gl, data);
        }
        return 1;
    }
    if (!p.legacy_usable()) {
        return 1;
    }
    // Client arrays are disabled without looking at the on flags, so finish turns off whatever
    // colour, normal and texture arrays prepare may have enabled.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (data->tangents.location >= 0 && gl.glDisableVertexAttribArray) {
        gl.glDisableVertexAttribArray(static_cast<GLuint>(data->tangents.location));
    }
    // Unit 1 is turned off first and unit 0 last, so the active client unit ends at 0, as
    // polyline_prepare_client leaves it.
    tex_coord_array_off(gl, GL_TEXTURE1);
    tex_coord_array_off(gl, GL_TEXTURE0);
    return 1;
}

void RendererOpenGL::polyline_vb_kill(PolylineData* data)
{
    // The objects live in the context current on the owning thread:
    // elsewhere the names would be dropped while the objects stay alive.
    if (!data || !data->check_thread() || !check_thread()) {
        return;
    }
    const MORVA_Renderer_OpenGL_Func& gl = *m_gl;
    if (data->vertex_array_id && gl.glDeleteVertexArrays) {
        gl.glDeleteVertexArrays(1, &data->vertex_array_id);
    }
    if (data->vertex_buffer_id && gl.glDeleteBuffers) {
        gl.glDeleteBuffers(1, &data->vertex_buffer_id);
    }
    // The names are zeroed even when a delete entry point is missing, so a later prepare makes new
    // objects.
    data->vertex_array_id = 0;
    data->vertex_buffer_id = 0;
    data->buffer_size = 0;
}

} // namespace morva
