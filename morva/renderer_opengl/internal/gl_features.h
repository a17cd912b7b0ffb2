#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace morva {

// Splits a space-separated extension string. A final name without a
// trailing space is kept; names longer than max_length are cut.
void split_extension_string(const char* text, size_t max_length, std::vector<std::string>& out);

// What the current context offers, read from its version and extension
// list. Drivers may hand out an address for any entry-point name, so a
// resolved pointer alone never decides whether a feature can be used.
struct GlFeatures {
    int major = 0;
    int minor = 0;
    bool core_profile = false;
    std::unordered_set<std::string> extensions;

    // Reads the current context; false (and nothing known) without one.
    bool read();
    void clear();

    bool at_least(int want_major, int want_minor) const;
    bool has_extension(const char* name) const;

    bool shader_objects() const { return at_least(2, 0); }
    bool instanced_draw() const { return m_answers.instanced_draw; }
    bool instanced_arrays() const { return m_answers.instanced_arrays; }
    bool indexed_integer_queries() const { return at_least(3, 0); }
    bool compute_shaders() const { return m_answers.compute_shaders; }
    bool framebuffer_blit() const { return m_answers.framebuffer_blit; }
    bool image_load_store() const { return m_answers.image_load_store; }
    bool bindless_textures() const { return m_answers.bindless_textures; }
    bool shader_doubles() const { return m_answers.shader_doubles; }
    bool buffer_objects() const { return at_least(1, 5); }
    bool uniform_buffers() const { return m_answers.uniform_buffers; }
    bool storage_buffers() const { return m_answers.storage_buffers; }
    bool atomic_counters() const { return m_answers.atomic_counters; }

private:
    // Draw paths ask these on every call; an extension lookup hashes the
    // name each time, so the answers are worked out once per read.
    struct Answers {
        bool instanced_draw = false;
        bool instanced_arrays = false;
        bool compute_shaders = false;
        bool framebuffer_blit = false;
        bool image_load_store = false;
        bool bindless_textures = false;
        bool shader_doubles = false;
        bool uniform_buffers = false;
        bool storage_buffers = false;
        bool atomic_counters = false;
    };

    bool read_extensions();
    void settle_answers();

    Answers m_answers;
};

} // namespace morva
