#include <morva/renderer_opengl/renderer_opengl.h>

namespace morva {

// Plain vertex buffers, shader storage, atomic counter and uniform buffers,
// memory barriers.
// Operations without a back end yet give their failure result: 0, -1 for
// locations, false, null, or nothing.

unsigned int RendererOpenGL::vertex_buffer_create(size_t, BUFFER_OBJECT_USAGE) { return 0; }

int RendererOpenGL::vertex_buffer_kill(unsigned int) { return 0; }

void RendererOpenGL::vertex_buffer_invalidate(unsigned int, size_t, BUFFER_OBJECT_USAGE) {}

void* RendererOpenGL::vertex_buffer_map(unsigned int) { return nullptr; }

void RendererOpenGL::vertex_buffer_unmap(unsigned int) {}

void RendererOpenGL::force_shader_storage_buffer_object_usage(BUFFER_OBJECT_USAGE usage)
{
    m_forced_usage_shader_storage = usage;
}

unsigned int RendererOpenGL::shader_storage_buffer_create(size_t, BUFFER_OBJECT_USAGE, void*) { return 0; }

int RendererOpenGL::shader_storage_buffer_kill(unsigned int) { return 0; }

void* RendererOpenGL::shader_storage_buffer_map(unsigned int) { return nullptr; }

void* RendererOpenGL::shader_storage_buffer_map_range(unsigned int, size_t, size_t) { return nullptr; }

void RendererOpenGL::shader_storage_buffer_unmap(unsigned int) {}

void RendererOpenGL::shader_storage_buffer_bind(unsigned int) {}

void RendererOpenGL::shader_storage_buffer_bind_base(unsigned int, unsigned int) {}

void RendererOpenGL::memory_barrier(unsigned int) {}

void RendererOpenGL::atomic_counter_force_buffer_object_usage(BUFFER_OBJECT_USAGE usage)
{
    m_forced_usage_atomic_counter = usage;
}

unsigned int RendererOpenGL::atomic_counter_create_buffer(size_t, BUFFER_OBJECT_USAGE, unsigned int, void*)
{
    return 0;
}

int RendererOpenGL::atomic_counter_kill_buffer(unsigned int) { return 0; }

void RendererOpenGL::atomic_counter_buffer_bind(unsigned int) {}

void RendererOpenGL::atomic_counter_set_value(unsigned int, unsigned int, size_t) {}

unsigned int RendererOpenGL::atomic_counter_get_value(unsigned int, size_t) { return 0; }

void* RendererOpenGL::atomic_counter_buffer_map(unsigned int) { return nullptr; }

void* RendererOpenGL::atomic_counter_buffer_map_range(unsigned int, size_t, size_t) { return nullptr; }

void RendererOpenGL::atomic_counter_buffer_unmap(unsigned int) {}

void RendererOpenGL::atomic_counter_buffer_bind_base(unsigned int, unsigned int) {}

int RendererOpenGL::uniform_buffer_initialize(UniformBufferData*, unsigned int) { return 0; }

void RendererOpenGL::force_uniform_buffer_object_usage(BUFFER_OBJECT_USAGE usage)
{
    m_forced_usage_uniform = usage;
}

int RendererOpenGL::uniform_buffer_kill(UniformBufferData*) { return 0; }

void* RendererOpenGL::uniform_buffer_map(UniformBufferData*) { return nullptr; }

void* RendererOpenGL::uniform_buffer_map_range(UniformBufferData*, size_t, size_t) { return nullptr; }

void RendererOpenGL::uniform_buffer_unmap(UniformBufferData*) {}

void RendererOpenGL::uniform_buffer_bind(UniformBufferData*) {}

void RendererOpenGL::uniform_buffer_bind_base(UniformBufferData*) {}

void RendererOpenGL::uniform_buffer_unbind(UniformBufferData*) {}

} // namespace morva
