// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/renderer_opengl.h>

#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>
#include <morva/renderer_opengl/internal/renderer_opengl_mesh.h>
#include <morva/shading/uniform_buffer_data.h>

#include <cstdint>

namespace morva {

// Plain vertex buffers, shader storage, atomic counter and uniform buffers,
// memory barriers. The first three families are known by their OpenGL name
// alone: the caller keeps the name. Every operation first checks that the
// renderer has a context offering the family, so a host calling in the
// wrong order (before start, after stop) gets the failure result instead of
// a call through an unresolved entry point.

namespace {

using GlFunc = MORVA_Renderer_OpenGL_Func;

// Each counter takes 4 bytes, so counter `index` starts at byte index * 4: counter 3 covers bytes
// 12 to 15.
constexpr GLuint kAtomicCounterBytes = 4;

// The base check shared by every family. While the renderer is stopped the entry-point table is
// all null, so this is false and every public operation below returns its failure result.
bool buffers_ready(const GlFunc& gl, RendererOpenGL::RendererOpenGLData* data)
{
    return gl.glGenBuffers && gl.glDeleteBuffers && gl.glBindBuffer && gl.glBufferData && gl.glMapBuffer &&
           gl.glUnmapBuffer && renderer_features(data).buffer_objects();
}

// Storage, atomic counter and uniform buffers also map ranges and bind to indexed points; plain
// vertex buffers need neither.
bool ranges_ready(const GlFunc& gl, RendererOpenGL::RendererOpenGLData* data)
{
    return buffers_ready(gl, data) && gl.glMapBufferRange && gl.glBindBufferBase;
}

bool storage_ready(const GlFunc& gl, RendererOpenGL::RendererOpenGLData* data)
{
    return ranges_ready(gl, data) && renderer_features(data).storage_buffers();
}

// Setting and reading a single counter go through sub-data writes and reads, so those entry points
// are required as well.
bool atomic_ready(const GlFunc& gl, RendererOpenGL::RendererOpenGLData* data)
{
    return ranges_ready(gl, data) && gl.glBufferSubData && gl.glGetBufferSubData &&
           renderer_features(data).atomic_counters();
}

// The block queries serve uniform_buffer_initialize, and the indexed query serves
// uniform_point_binding.
bool uniform_ready(const GlFunc& gl, RendererOpenGL::RendererOpenGLData* data)
{
    return ranges_ready(gl, data) && gl.glGetUniformBlockIndex && gl.glGetActiveUniformBlockiv &&
           gl.glUniformBlockBinding && gl.glGetIntegeri_v && renderer_features(data).uniform_buffers();
}

// A uniform buffer has two bindings that move independently: the target's
// (what map and unmap act on) and its binding point's (what programs read).
// Other records, the host and glBindBufferBase (which sets both) move them
// too, so a record's own flag cannot tell; the driver is asked instead.
GLuint uniform_target_binding()
{
    // glGetIntegerv is an OpenGL 1.x entry point, so it is called directly rather than through the
    // resolved table.
    GLint name = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &name);
    return static_cast<GLuint>(name);
}

GLuint uniform_point_binding(const GlFunc& gl, GLuint point)
{
    // 0 when no buffer sits on that binding point.
    GLint name = 0;
    gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, point, &name);
    return static_cast<GLuint>(name);
}

// OpenGL takes sizes and offsets as signed pointer-sized values.
bool fits_gl_size(size_t value) { return value <= static_cast<size_t>(PTRDIFF_MAX); }

// A forced usage wins unless it is BUFFER_OBJECT_USAGE_DEFAULT. For example, forced dynamic and
// given static gives dynamic; forced default and given static gives static.
GLenum storage_usage(BUFFER_OBJECT_USAGE forced, BUFFER_OBJECT_USAGE given)
{
    return gl_buffer_usage(forced != BUFFER_OBJECT_USAGE_DEFAULT ? forced : given);
}

// Generates a buffer, gives it storage on `target` and leaves the target
// unbound; 0 when the size cannot be expressed to OpenGL.
GLuint create_buffer(const GlFunc& gl, GLenum target, size_t size, const void* data, GLenum usage)
{
    // The size is checked before anything is generated, so a refused size leaves no orphan buffer
    // name behind.
    if (!fits_gl_size(size)) {
        return 0;
    }
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    gl.glBindBuffer(target, name);
    gl.glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
    // The target is left at 0, not at whatever was bound before the call.
    gl.glBindBuffer(target, 0);
    return name;
}

int kill_buffer(const GlFunc& gl, GLuint name)
{
    // Name 0 makes no driver call and reports 0, so the caller can tell that nothing was deleted.
    if (!name) {
        return 0;
    }
    gl.glDeleteBuffers(1, &name);
    return 1;
}

void* map_range(const GlFunc& gl, GLenum target, size_t offset, size_t length, GLbitfield access)
{
    // Either value out of range returns null without a driver call. The caller must already have
    // bound the buffer to `target`.
    if (!fits_gl_size(offset) || !fits_gl_size(length)) {
        return nullptr;
    }
    return gl.glMapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length),
                               access);
}

// The engine's barrier bits are OpenGL's in the same order, without
// OpenGL's 0x0010, which names no barrier.
GLbitfield gl_barrier_bits(unsigned int flags)
{
    // Only the exact value 0x2000 means all barriers. Mixed with other bits it is dropped: 0x2001
    // gives low 0x1 and high 0, so the result is 0x1.
    constexpr unsigned int kAllBarriers = 0x2000;
    if (flags == kAllBarriers) {
        return GL_ALL_BARRIER_BITS;
    }
    const GLbitfield low = flags & 0x000F;
    // Engine bits from 0x0010 upward move up one place. For example, 0x0011 gives 0x0001 | 0x0020
    // = 0x0021.
    const GLbitfield high = (flags & 0x1FF0) << 1;
    return low | high;
}

// Write-only, and invalidate discards the whole buffer's previous contents, not just the range.
// The caller must write every byte it needs and cannot read through the pointer.
constexpr GLbitfield kStorageRangeAccess = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
// Unsynchronized means the driver does not wait for pending GPU use of the buffer. The caller must
// make sure no draw or dispatch still reads it.
constexpr GLbitfield kAtomicRangeAccess =
    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_UNSYNCHRONIZED_BIT;

// A null record and a record whose buffer is 0 both count as having no buffer.
bool has_buffer(const UniformBufferData* ub) { return ub && ub->buffer_id != 0; }

} // namespace

// --- plain vertex buffers ----------------------------------------------------

unsigned int RendererOpenGL::vertex_buffer_create(size_t size, BUFFER_OBJECT_USAGE usage)
{
    if (!buffers_ready(*m_gl, m_data)) {
        return 0;
    }
    // No initial data is given, so the contents are undefined until written through
    // vertex_buffer_map.
    return create_buffer(*m_gl, GL_ARRAY_BUFFER, size, nullptr, storage_usage(m_forced_usage_vertex, usage));
}

int RendererOpenGL::vertex_buffer_kill(unsigned int name)
{
    if (!buffers_ready(*m_gl, m_data)) {
        return 0;
    }
    return kill_buffer(*m_gl, name);
}

void RendererOpenGL::vertex_buffer_invalidate(unsigned int name, size_t size, BUFFER_OBJECT_USAGE usage)
{
    // Name 0 or an oversized size does nothing, with no driver call.
    if (!name || !fits_gl_size(size) || !buffers_ready(*m_gl, m_data)) {
        return;
    }
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, name);
    // Giving new storage with null data drops the old contents; the size and usage may change. The
    // target is left unbound at 0.
    m_gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr,
                       storage_usage(m_forced_usage_vertex, usage));
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void* RendererOpenGL::vertex_buffer_map(unsigned int name)
{
    if (!name || !buffers_ready(*m_gl, m_data)) {
        return nullptr;
    }
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, name);
    // On success the buffer stays bound to the array target until vertex_buffer_unmap. That call
    // unmaps whatever is bound there, so rebinding the array target in between makes it act on
    // another buffer.
    void* mapped = m_gl->glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
    if (!mapped) {
        // Nobody will unmap a buffer that never mapped; leave nothing bound.
        m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    return mapped;
}

void RendererOpenGL::vertex_buffer_unmap(unsigned int)
{
    if (!buffers_ready(*m_gl, m_data)) {
        return;
    }
    // The name argument is ignored: the buffer on the array target is unmapped, then the target is
    // cleared.
    m_gl->glUnmapBuffer(GL_ARRAY_BUFFER);
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// --- shader storage buffers --------------------------------------------------

void RendererOpenGL::force_shader_storage_buffer_object_usage(BUFFER_OBJECT_USAGE usage)
{
    // The override affects only buffers created afterwards; existing buffers keep their usage.
    m_forced_usage_shader_storage = usage;
}

unsigned int RendererOpenGL::shader_storage_buffer_create(size_t size, BUFFER_OBJECT_USAGE usage, void* data)
{
    if (!storage_ready(*m_gl, m_data)) {
        return 0;
    }
    // `data` may be null, which leaves the contents undefined.
    return create_buffer(*m_gl, GL_SHADER_STORAGE_BUFFER, size, data,
                         storage_usage(m_forced_usage_shader_storage, usage));
}

int RendererOpenGL::shader_storage_buffer_kill(unsigned int name)
{
    if (!storage_ready(*m_gl, m_data)) {
        return 0;
    }
    return kill_buffer(*m_gl, name);
}

void* RendererOpenGL::shader_storage_buffer_map(unsigned int name)
{
    if (!name || !storage_ready(*m_gl, m_data)) {
        return nullptr;
    }
    // The buffer stays bound to the storage target whether or not mapping succeeds.
    m_gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, name);
    return m_gl->glMapBuffer(GL_SHADER_STORAGE_BUFFER, GL_READ_WRITE);
}

void* RendererOpenGL::shader_storage_buffer_map_range(unsigned int name, size_t offset, size_t length)
{
    if (!name || !storage_ready(*m_gl, m_data)) {
        return nullptr;
    }
    // The buffer is bound before the range check, so an oversized offset or length still leaves it
    // bound while null is returned.
    m_gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, name);
    return map_range(*m_gl, GL_SHADER_STORAGE_BUFFER, offset, length, kStorageRangeAccess);
}

void RendererOpenGL::shader_storage_buffer_unmap(unsigned int)
{
    if (!storage_ready(*m_gl, m_data)) {
        return;
    }
    // The buffer on the storage target is unmapped but stays bound.
    m_gl->glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
}

void RendererOpenGL::shader_storage_buffer_bind(unsigned int name)
{
    if (!storage_ready(*m_gl, m_data)) {
        return;
    }
    // Name 0 clears the storage target.
    m_gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, name);
}

void RendererOpenGL::shader_storage_buffer_bind_base(unsigned int name, unsigned int index)
{
    if (!storage_ready(*m_gl, m_data)) {
        return;
    }
    // Binds the whole buffer to indexed point `index`, which shaders address by that binding. It
    // also binds the buffer to the generic storage target.
    m_gl->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, index, name);
}

void RendererOpenGL::memory_barrier(unsigned int flags)
{
    // Without the entry point or the image load/store feature the barrier is silently skipped.
    if (!m_gl->glMemoryBarrier || !renderer_features(m_data).image_load_store()) {
        return;
    }
    m_gl->glMemoryBarrier(gl_barrier_bits(flags));
}

// --- atomic counter buffers --------------------------------------------------
// Setting, reading and mapping counters work on the buffer bound to the
// atomic counter target (atomic_counter_buffer_bind); their `name` argument
// is not used.

void RendererOpenGL::atomic_counter_force_buffer_object_usage(BUFFER_OBJECT_USAGE usage)
{
    m_forced_usage_atomic_counter = usage;
}

unsigned int RendererOpenGL::atomic_counter_create_buffer(size_t num_counters, BUFFER_OBJECT_USAGE usage,
                                                          unsigned int binding_point, void* data)
{
    // Keeps num_counters * 4 within a signed size. For example, on a 64-bit build the largest
    // count allowed is PTRDIFF_MAX / 4.
    if (!atomic_ready(*m_gl, m_data) ||
        num_counters > static_cast<size_t>(PTRDIFF_MAX) / kAtomicCounterBytes) {
        return 0;
    }
    const GLuint name = create_buffer(*m_gl, GL_ATOMIC_COUNTER_BUFFER, num_counters * kAtomicCounterBytes,
                                      data, storage_usage(m_forced_usage_atomic_counter, usage));
    // glBindBufferBase also binds the generic target, so the next line clears that target while
    // the binding point keeps the buffer.
    m_gl->glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, binding_point, name);
    m_gl->glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, 0);
    return name;
}

int RendererOpenGL::atomic_counter_kill_buffer(unsigned int name)
{
    if (!atomic_ready(*m_gl, m_data)) {
        return 0;
    }
    return kill_buffer(*m_gl, name);
}

void RendererOpenGL::atomic_counter_buffer_bind(unsigned int name)
{
    if (!atomic_ready(*m_gl, m_data)) {
        return;
    }
    // Setting, reading and mapping counters afterwards act on the buffer bound here.
    m_gl->glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, name);
}

void RendererOpenGL::atomic_counter_buffer_bind_base(unsigned int name, unsigned int index)
{
    if (!atomic_ready(*m_gl, m_data)) {
        return;
    }
    m_gl->glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, index, name);
}

void RendererOpenGL::atomic_counter_set_value(unsigned int, unsigned int value, size_t index)
{
    // Index 2 writes bytes 8 to 11. Whether the index lies within the buffer's counters is left to
    // the driver.
    if (!atomic_ready(*m_gl, m_data) || index > static_cast<size_t>(PTRDIFF_MAX) / kAtomicCounterBytes) {
        return;
    }
    m_gl->glBufferSubData(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLintptr>(index * kAtomicCounterBytes),
                          kAtomicCounterBytes, &value);
}

unsigned int RendererOpenGL::atomic_counter_get_value(unsigned int, size_t index)
{
    // A refused call returns 0, which looks the same as a counter whose value is 0.
    GLuint value = 0;
    if (!atomic_ready(*m_gl, m_data) || index > static_cast<size_t>(PTRDIFF_MAX) / kAtomicCounterBytes) {
        return value;
    }
    m_gl->glGetBufferSubData(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLintptr>(index * kAtomicCounterBytes),
                             kAtomicCounterBytes, &value);
    return value;
}

void* RendererOpenGL::atomic_counter_buffer_map(unsigned int name)
{
    if (!name || !atomic_ready(*m_gl, m_data)) {
        return nullptr;
    }
    // `name` is only checked for being nonzero; the mapping acts on the buffer bound by
    // atomic_counter_buffer_bind.
    return m_gl->glMapBuffer(GL_ATOMIC_COUNTER_BUFFER, GL_READ_WRITE);
}

void* RendererOpenGL::atomic_counter_buffer_map_range(unsigned int name, size_t offset, size_t length)
{
    if (!name || !atomic_ready(*m_gl, m_data)) {
        return nullptr;
    }
    // Uses the unsynchronized, invalidating write access, so reading back through this pointer is
    // not possible.
    return map_range(*m_gl, GL_ATOMIC_COUNTER_BUFFER, offset, length, kAtomicRangeAccess);
}

void RendererOpenGL::atomic_counter_buffer_unmap(unsigned int)
{
    if (!atomic_ready(*m_gl, m_data)) {
        return;
    }
    m_gl->glUnmapBuffer(GL_ATOMIC_COUNTER_BUFFER);
}

// --- uniform buffers -----------------------------------------------------------

int RendererOpenGL::uniform_buffer_initialize(UniformBufferData* ub, unsigned int program)
{
    if (!ub || !uniform_ready(*m_gl, m_data)) {
        return 0;
    }
    // GL_INVALID_INDEX means the program has no active block by that name; the record is then left
    // untouched.
    const GLuint index = m_gl->glGetUniformBlockIndex(program, ub->block_name);
    if (index == GL_INVALID_INDEX) {
        return 0;
    }
    // A record initialised again (another block, a relinked program) would
    // otherwise lose its old buffer for good.
    if (ub->buffer_id) {
        // The old buffer is deleted only after the block lookup succeeds, so a failed call keeps
        // the record's current buffer.
        uniform_buffer_kill(ub);
    }
    ub->block_index = index;
    GLint size = 0;
    // The driver reports the block's size in bytes, and the storage below is sized to match.
    m_gl->glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    ub->block_size = size;
    m_gl->glGenBuffers(1, &ub->buffer_id);
    m_gl->glBindBuffer(GL_UNIFORM_BUFFER, ub->buffer_id);
    // When no usage is forced, uniform buffers default to static read.
    const BUFFER_OBJECT_USAGE usage = m_forced_usage_uniform != BUFFER_OBJECT_USAGE_DEFAULT
                                          ? m_forced_usage_uniform
                                          : BUFFER_OBJECT_USAGE_STATIC_READ;
    m_gl->glBufferData(GL_UNIFORM_BUFFER, size, nullptr, gl_buffer_usage(usage));
    // The buffer is put on the record's binding point, and the next call tells the program's block
    // to read from that point.
    m_gl->glBindBufferBase(GL_UNIFORM_BUFFER, ub->binding_point, ub->buffer_id);
    m_gl->glUniformBlockBinding(program, index, ub->binding_point);
    // Clears the generic target that glBindBufferBase also set. The `bound` flag is not set here.
    m_gl->glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return 1;
}

void RendererOpenGL::force_uniform_buffer_object_usage(BUFFER_OBJECT_USAGE usage)
{
    m_forced_usage_uniform = usage;
}

int RendererOpenGL::uniform_buffer_kill(UniformBufferData* ub)
{
    if (!has_buffer(ub) || !uniform_ready(*m_gl, m_data)) {
        return 0;
    }
    // Only the record's fields are reset below; a caller holding its own copy of the mapped
    // pointer must drop it as well.
    m_gl->glDeleteBuffers(1, &ub->buffer_id);
    ub->buffer_id = 0;
    // Deleting unmaps and unbinds the buffer: a pointer kept past this
    // would let writers reach released memory.
    ub->mapped = nullptr;
    ub->mapped_size = 0;
    ub->bound = false;
    return 1;
}

void RendererOpenGL::uniform_buffer_bind(UniformBufferData* ub)
{
    if (!has_buffer(ub) || !uniform_ready(*m_gl, m_data)) {
        return;
    }
    // The driver is asked rather than the record, which avoids rebinding a buffer already on the
    // target.
    if (uniform_target_binding() != ub->buffer_id) {
        m_gl->glBindBuffer(GL_UNIFORM_BUFFER, ub->buffer_id);
    }
    ub->bound = true;
}

void RendererOpenGL::uniform_buffer_bind_base(UniformBufferData* ub)
{
    if (!has_buffer(ub) || !uniform_ready(*m_gl, m_data)) {
        return;
    }
    // Same check for the binding point that programs read, which can hold a different buffer from
    // the target.
    if (uniform_point_binding(*m_gl, ub->binding_point) != ub->buffer_id) {
        m_gl->glBindBufferBase(GL_UNIFORM_BUFFER, ub->binding_point, ub->buffer_id);
    }
    ub->bound = true;
}

void RendererOpenGL::uniform_buffer_unbind(UniformBufferData* ub)
{
    if (!uniform_ready(*m_gl, m_data)) {
        return;
    }
    // With a null record, only the generic target is cleared; no binding point is touched.
    if (ub) {
        ub->bound = false;
        m_gl->glBindBufferBase(GL_UNIFORM_BUFFER, ub->binding_point, 0);
    }
    m_gl->glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void* RendererOpenGL::uniform_buffer_map(UniformBufferData* ub)
{
    if (!has_buffer(ub) || !uniform_ready(*m_gl, m_data)) {
        return nullptr;
    }
    // Binding first makes the map act on this record's buffer.
    uniform_buffer_bind(ub);
    ub->mapped = m_gl->glMapBuffer(GL_UNIFORM_BUFFER, GL_WRITE_ONLY);
    // The mapped size is the block size; a failed map or a block size of 0 or less gives 0.
    ub->mapped_size = ub->mapped && ub->block_size > 0 ? static_cast<size_t>(ub->block_size) : 0;
    return ub->mapped;
}

void* RendererOpenGL::uniform_buffer_map_range(UniformBufferData* ub, size_t offset, size_t length)
{
    if (!has_buffer(ub) || !uniform_ready(*m_gl, m_data)) {
        return nullptr;
    }
    // Unlike uniform_buffer_map, nothing is bound here: the range is mapped on whatever buffer the
    // uniform target holds, so the caller binds first with uniform_buffer_bind. The mapped size is
    // the length asked for.
    ub->mapped = map_range(*m_gl, GL_UNIFORM_BUFFER, offset, length, kStorageRangeAccess);
    ub->mapped_size = ub->mapped ? length : 0;
    return ub->mapped;
}

void RendererOpenGL::uniform_buffer_unmap(UniformBufferData* ub)
{
    // The record is cleared even when the renderer is not ready, so it never keeps a stale
    // pointer.
    if (ub) {
        ub->mapped = nullptr;
        ub->mapped_size = 0;
    }
    if (!uniform_ready(*m_gl, m_data)) {
        return;
    }
    // Unmaps whatever buffer the uniform target holds, whichever record was passed.
    m_gl->glUnmapBuffer(GL_UNIFORM_BUFFER);
}

} // namespace morva
