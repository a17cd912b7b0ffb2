// SPDX-License-Identifier: MIT
#include <morva/loaders/internal/gltf_accessor.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace morva {

namespace {

// Bytes per component for a component code, 0 for any other code.
int component_size(int type)
{
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// Floats per element; matrix types count every entry, so MAT2 gives 4 and MAT4 gives 16; 0 for any
// other type.
int element_components(int type)
{
    switch (type) {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
    case TINYGLTF_TYPE_MAT2:
        return 4;
    case TINYGLTF_TYPE_MAT3:
        return 9;
    case TINYGLTF_TYPE_MAT4:
        return 16;
    default:
        return 0;
    }
}

// Copies through `memcpy` so `p` need not be 4-byte aligned.
uint32_t read_u32_le(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The bytes [offset, offset + length) of buffer view `index`, checked
// against its buffer; null when the view or its buffer does not hold them.
const unsigned char* view_bytes(const tinygltf::Model& doc, int index, uint64_t offset, uint64_t length,
                                size_t* stride, std::string& why)
{
    if (index < 0 || size_t(index) >= doc.bufferViews.size()) {
        why = "buffer view " + std::to_string(index) + " does not exist";
        return nullptr;
    }
    const tinygltf::BufferView& view = doc.bufferViews[size_t(index)];
    if (view.buffer < 0 || size_t(view.buffer) >= doc.buffers.size()) {
        why = "buffer view " + std::to_string(index) + " names a missing buffer";
        return nullptr;
    }
    const std::vector<unsigned char>& buffer = doc.buffers[size_t(view.buffer)].data;
    // The offset is tested first, so the subtraction after it cannot wrap; for example, a 100-byte
    // buffer with offset 90 admits a view of at most 10 bytes.
    if (uint64_t(view.byteOffset) > buffer.size() ||
        uint64_t(view.byteLength) > buffer.size() - view.byteOffset) {
        why = "buffer view " + std::to_string(index) + " runs past its buffer";
        return nullptr;
    }
    // Same order of tests inside the view: with `byteLength` 64 and offset 60, a length of 8
    // exceeds the 4 bytes left and is refused.
    if (offset > view.byteLength || length > view.byteLength - offset) {
        why = "accessor runs past buffer view " + std::to_string(index);
        return nullptr;
    }
    if (stride)
        *stride = view.byteStride;
    return buffer.data() + view.byteOffset + offset;
}

// Bytes an element run of `count` elements spans at `stride`.
bool run_length(uint64_t count, uint64_t stride, uint64_t element, uint64_t* out)
{
    // No elements span no bytes; without this, `count - 1` would wrap to UINT64_MAX.
    if (count == 0) {
        *out = 0;
        return true;
    }
    // The last element needs only `element` bytes, not a full stride: 3 elements of 12 bytes at
    // stride 16 span 2 * 16 + 12 = 44 bytes. The division bounds `count - 1` so the product plus
    // `element` stays within 64 bits; a zero stride cannot overflow and skips it.
    if (stride != 0 && count - 1 > (UINT64_MAX - element) / stride)
        return false;
    *out = (count - 1) * stride + element;
    return true;
}

} // namespace

// Resetting first drops the dense copy, data pointer and dropped count left by an earlier open.
bool GltfAccessor::open(const tinygltf::Model& doc, int index, const std::vector<int>& types,
                        const std::vector<int>& component_types, size_t max_dense_bytes, std::string& why)
{
    *this = GltfAccessor();
    if (index < 0 || size_t(index) >= doc.accessors.size()) {
        why = "accessor " + std::to_string(index) + " does not exist";
        return false;
    }
    const tinygltf::Accessor& a = doc.accessors[size_t(index)];
    const std::string name = "accessor " + std::to_string(index);
    if (!contains(types, a.type) || !contains(component_types, a.componentType)) {
        why = name + " has an element or component type this attribute cannot take";
        return false;
    }
    m_components = element_components(a.type);
    m_component_type = a.componentType;
    m_normalized = a.normalized;
    const size_t csize = size_t(component_size(a.componentType));
    const size_t element = csize * size_t(m_components);
    m_count = a.count;
    if (a.bufferView >= 0) {
        uint64_t stride = element;
        size_t view_stride = 0;
        // A zero-length probe checks that the view and its buffer exist and yields the view's
        // stride before the run length is known.
        if (!view_bytes(doc, a.bufferView, 0, 0, &view_stride, why))
            return false;
        if (view_stride != 0) {
            // A stride must cover one whole element and keep components aligned: for a float VEC3
            // (12 bytes), 16 passes, while 10 and 14 are refused.
            if (view_stride < element || view_stride % csize != 0) {
                why = name + " has a byte stride that does not fit its elements";
                return false;
            }
            stride = view_stride;
        }
        uint64_t length = 0;
        if (!run_length(m_count, stride, element, &length)) {
            why = name + " is too large";
            return false;
        }
        // The second call checks the actual run, starting at the accessor's own byte offset inside
        // the view.
        m_data = view_bytes(doc, a.bufferView, a.byteOffset, length, nullptr, why);
        if (!m_data) {
            why = name + ": " + why;
            return false;
        }
        m_stride = size_t(stride);
    } else if (!a.sparse.isSparse) {
        // Zeros: bounded like an expansion although nothing is stored.
        if (m_count > max_dense_bytes / std::max<size_t>(element, 1)) {
            why = name + " without data is larger than the file allows";
            return false;
        }
    }
    // A non-sparse accessor is done here; with a null `m_data`, `read` yields zeros.
    if (!a.sparse.isSparse)
        return true;

    // Sparse: the base elements (or zeros) expanded, the listed ones replaced.
    const uint64_t dense_floats = uint64_t(m_count) * uint64_t(m_components);
    // The expanded copy holds one float per component whatever the stored type, so the bound is
    // counted in floats.
    if (dense_floats > max_dense_bytes / sizeof(float)) {
        why = name + " (sparse) is larger than the file allows";
        return false;
    }
    const int sparse_count = a.sparse.count;
    if (sparse_count < 0 || size_t(sparse_count) > m_count) {
        why = name + " has more sparse entries than elements";
        return false;
    }
    const int itype = a.sparse.indices.componentType;
    // Only unsigned byte, short and int codes give a size; any other index type leaves 0 and is
    // refused below.
    const size_t isize = itype == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                         : itype == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                         : itype == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT   ? 4
                                                                           : 0;
    // A negative offset would become a huge value when cast to `uint64_t`, so it is refused before
    // `view_bytes`.
    if (isize == 0 || a.sparse.indices.byteOffset < 0 || a.sparse.values.byteOffset < 0) {
        why = name + " has sparse indices of a wrong type";
        return false;
    }
    const unsigned char* indices =
        view_bytes(doc, a.sparse.indices.bufferView, uint64_t(a.sparse.indices.byteOffset),
                   uint64_t(sparse_count) * isize, nullptr, why);
    // The values are looked up only when the indices were found, so `why` keeps the first failure.
    const unsigned char* values =
        indices ? view_bytes(doc, a.sparse.values.bufferView, uint64_t(a.sparse.values.byteOffset),
                             uint64_t(sparse_count) * element, nullptr, why)
                : nullptr;
    if (!values) {
        why = name + " (sparse): " + why;
        return false;
    }
    // Zero-filled first, so a sparse accessor without a base view expands to zeros with the listed
    // entries replaced.
    m_dense.assign(size_t(dense_floats), 0.0f);
    // Copied through `read_stored` while `m_data` and `m_stride` still point at the base elements.
    if (m_data)
        for (size_t i = 0; i < m_count; ++i)
            read_stored(i, &m_dense[i * size_t(m_components)]);
    for (int s = 0; s < sparse_count; ++s) {
        const unsigned char* ip = indices + size_t(s) * isize;
        // Indices are decoded little-endian byte by byte: bytes 0x34 0x12 give 0x1234.
        uint32_t target = ip[0];
        if (isize == 2)
            target = uint32_t(ip[0]) | uint32_t(ip[1]) << 8;
        else if (isize == 4)
            target = read_u32_le(ip);
        // An index past the count is counted and skipped rather than failing the whole accessor.
        if (target >= m_count) {
            ++m_dropped_sparse;
            continue;
        }
        const unsigned char* vp = values + size_t(s) * element;
        for (int c = 0; c < m_components; ++c)
            m_dense[size_t(target) * size_t(m_components) + size_t(c)] = component(vp, c);
    }
    // From here on, only `m_dense` is read; when the count is 0 the copy is empty, and
    // `read_stored` then returns zeros because `m_data` is null.
    m_data = nullptr;
    m_stride = 0;
    return true;
}

// Component `c` of the element at `p`, located by the component size: float and int at `c * 4`,
// short at `c * 2`, byte at `c`.
float GltfAccessor::component(const unsigned char* p, int c) const
{
    switch (m_component_type) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float v;
        std::memcpy(&v, p + c * 4, 4);
        return v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
        const float v = float(p[c]);
        return m_normalized ? v / 255.0f : v;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const float v = float(int8_t(p[c]));
        // Signed values have one more negative step, so -128 / 127 would fall below -1; the clamp
        // maps both -128 and -127 to -1.
        return m_normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t u;
        std::memcpy(&u, p + c * 2, 2);
        return m_normalized ? float(u) / 65535.0f : float(u);
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t s;
        std::memcpy(&s, p + c * 2, 2);
        return m_normalized ? std::max(float(s) / 32767.0f, -1.0f) : float(s);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t u;
        std::memcpy(&u, p + c * 4, 4);
        // The normalized flag is not applied to unsigned ints, so they convert to float unscaled.
        return float(u);
    }
    default:
        return 0.0f;
    }
}

void GltfAccessor::read(size_t i, float* out) const
{
    // Once an accessor has been expanded, the dense copy replaces the stored bytes.
    if (!m_dense.empty()) {
        std::memcpy(out, &m_dense[i * size_t(m_components)], size_t(m_components) * sizeof(float));
        return;
    }
    read_stored(i, out);
}

void GltfAccessor::read_stored(size_t i, float* out) const
{
    if (!m_data) {
        for (int c = 0; c < m_components; ++c)
            out[c] = 0.0f;
        return;
    }
    const unsigned char* p = m_data + i * m_stride;
    // Stored floats need no conversion, so the whole element is copied at once.
    if (m_component_type == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        std::memcpy(out, p, size_t(m_components) * sizeof(float));
        return;
    }
    for (int c = 0; c < m_components; ++c)
        out[c] = component(p, c);
}

uint32_t GltfAccessor::read_index(size_t i) const
{
    if (!m_dense.empty()) {
        // Sparse indices were expanded as floats; values past 2^24 would not
        // survive, and are read as 0xffffffff so that the caller drops them.
        const float v = m_dense[i];
        return v < 16777216.0f ? uint32_t(v) : 0xffffffffu;
    }
    // An accessor without a buffer view reads every index as 0.
    if (!m_data)
        return 0;
    const unsigned char* p = m_data + i * m_stride;
    switch (m_component_type) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return p[0];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t u;
        std::memcpy(&u, p, 2);
        return u;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
    }
    // Signed and float component types are not index types and read as 0.
    default:
        return 0;
    }
}

} // namespace morva
