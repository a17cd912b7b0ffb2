// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace morva {

// Splits a space-separated extension string. A final name without a
// trailing space is kept; names longer than max_length are cut.
void split_extension_string(const char* text, size_t max_length, std::vector<std::string>& out);

// Whether the current context is a core profile. Only contexts of 3.2 and
// later carry a profile mask; older ones are always compatibility contexts.
// For code that holds no GlFeatures of the renderer: its render targets.
bool current_context_is_core();

// What the current context offers, read once when the renderer starts from
// its version and extension list. Drivers may hand out an address for any
// entry-point name, so a resolved pointer alone never decides whether a
// feature can be used; these answers do.
struct GlFeatures {
    int major = 0;
    int minor = 0;
    // Core profiles dropped the fixed pipeline, client arrays, GL_CLAMP, the
    // single extension string and the texture enables.
    bool core_profile = false;
    std::unordered_set<std::string> extensions;

    // Reads the current context; false (and nothing known) without one.
    bool read();
    void clear();

    bool at_least(int want_major, int want_minor) const;
    bool has_extension(const char* name) const;

    // Below 2.0 there are no GLSL programs: the fixed pipeline draws.
    bool shader_objects() const { return at_least(2, 0); }
    bool buffer_objects() const { return at_least(1, 5); }
    // Meshes keep their attribute setup in a vertex array object when the
    // context has them, and set it up on every draw when it has not.
    bool vertex_array_objects() const { return m_answers.vertex_array_objects; }
    bool instanced_draw() const { return m_answers.instanced_draw; }
    bool instanced_arrays() const { return m_answers.instanced_arrays; }
    // glGetIntegeri_v, for the compute work-group limits.
    bool indexed_integer_queries() const { return at_least(3, 0); }
    bool geometry_shaders() const { return m_answers.geometry_shaders; }
    bool tessellation_shaders() const { return m_answers.tessellation_shaders; }
    bool compute_shaders() const { return m_answers.compute_shaders; }
    // Render targets attach and check framebuffer objects; without them the
    // framebuffer limits do not exist to be asked.
    bool framebuffer_objects() const { return m_answers.framebuffer_objects; }
    bool framebuffer_blit() const { return m_answers.framebuffer_blit; }
    // Texture targets that older contexts do not know: binding 0 to them
    // there would only raise an error.
    bool rectangle_textures() const { return at_least(3, 1); }
    bool multisample_textures() const { return at_least(3, 2); }
    bool anisotropic_filtering() const { return m_answers.anisotropic_filtering; }
    bool image_load_store() const { return m_answers.image_load_store; }
    bool bindless_textures() const { return m_answers.bindless_textures; }
    bool shader_doubles() const { return m_answers.shader_doubles; }
    bool uniform_buffers() const { return m_answers.uniform_buffers; }
    bool storage_buffers() const { return m_answers.storage_buffers; }
    bool atomic_counters() const { return m_answers.atomic_counters; }
    // Vendor memory counters: asking a driver without them raises an error
    // the host would later read as its own.
    bool nvx_memory_info() const { return m_answers.nvx_memory_info; }
    bool ati_memory_info() const { return m_answers.ati_memory_info; }

private:
    // Draw paths ask these on every call; an extension lookup hashes the
    // name each time, so the answers are worked out once per read.
    struct Answers {
        bool vertex_array_objects = false;
        bool instanced_draw = false;
        bool instanced_arrays = false;
        bool geometry_shaders = false;
        bool tessellation_shaders = false;
        bool compute_shaders = false;
        bool framebuffer_objects = false;
        bool framebuffer_blit = false;
        bool anisotropic_filtering = false;
        bool image_load_store = false;
        bool bindless_textures = false;
        bool shader_doubles = false;
        bool uniform_buffers = false;
        bool storage_buffers = false;
        bool atomic_counters = false;
        bool nvx_memory_info = false;
        bool ati_memory_info = false;
    };

    bool read_extensions();
    void settle_answers();

    Answers m_answers;
};

} // namespace morva
