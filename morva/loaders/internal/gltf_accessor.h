// SPDX-License-Identifier: MIT
#pragma once

#include <morva/loaders/internal/tiny_gltf_config.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morva {

// A checked window on one accessor's elements: every element it hands out
// lies inside its buffer. Accessors without a buffer view read as zeros;
// sparse ones are expanded into `dense` when checked.
class GltfAccessor {
public:
    // Checks accessor `index` of `doc`: its views inside their buffers, its
    // elements inside its view, a component type and element type among
    // the allowed ones (bit masks over the component codes' low bits are
    // awkward, so lists are passed). False with `why` set otherwise.
    // `max_dense_bytes` bounds what expanding a sparse or view-less accessor
    // may allocate.
    bool open(const tinygltf::Model& doc, int index, const std::vector<int>& types,
              const std::vector<int>& component_types, size_t max_dense_bytes, std::string& why);

    size_t count() const { return m_count; }
    int components() const { return m_components; }
    int component_type() const { return m_component_type; }
    // Bytes `open` allocated for the expanded copy.
    size_t dense_bytes() const { return m_dense.size() * sizeof(float); }
    // Sparse entries whose index lay past the count and were dropped.
    size_t dropped_sparse() const { return m_dropped_sparse; }

    // Element i (below count()) as floats, normalized integers scaled into
    // [0, 1] or [-1, 1]; components past components() are left alone.
    void read(size_t i, float* out) const;
    // Element i of a scalar integer accessor.
    uint32_t read_index(size_t i) const;

private:
    float component(const unsigned char* p, int c) const;
    void read_stored(size_t i, float* out) const;

    const unsigned char* m_data = nullptr;
    size_t m_stride = 0;
    size_t m_count = 0;
    int m_components = 0;
    int m_component_type = 0;
    bool m_normalized = false;
    std::vector<float> m_dense;
    size_t m_dropped_sparse = 0;
};

} // namespace morva
