// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>

#include <cstddef>

namespace morva {

// One per-vertex (or per-instance) attribute stored in its own array of
// four floats. `raw` is set only when the array came from an aligned
// allocator and is what must be freed.
struct MORVA_API VertexAttribArray {
    size_t count = 0;
    unsigned char* raw = nullptr;
    vec4* data = nullptr;
    int location = -1;
    bool dirty = false;

    // Forgets the storage (it does not free it); the location is kept.
    void reset();
    unsigned int get_element_size() const { return sizeof(vec4); }
    unsigned int get_vector_dim() const { return 4; }
    unsigned int get_size() const { return static_cast<unsigned int>(count * sizeof(vec4)); }
    int get_attrib_location() const { return location; }
};

struct MORVA_API VertexAttribArray_3f {
    size_t count = 0;
    unsigned char* raw = nullptr;
    vec3* data = nullptr;
    int location = -1;

    void reset();
    unsigned int get_element_size() const { return sizeof(vec3); }
    unsigned int get_vector_dim() const { return 3; }
    unsigned int get_size() const { return static_cast<unsigned int>(count * sizeof(vec3)); }
    int get_attrib_location() const { return location; }
};

struct MORVA_API VertexAttribArray_2f {
    size_t count = 0;
    unsigned char* raw = nullptr;
    vec2* data = nullptr;
    int location = -1;

    void reset();
    unsigned int get_element_size() const { return sizeof(vec2); }
    unsigned int get_vector_dim() const { return 2; }
    unsigned int get_size() const { return static_cast<unsigned int>(count * sizeof(vec2)); }
    int get_attrib_location() const { return location; }
};

} // namespace morva
