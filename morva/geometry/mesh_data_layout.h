// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/aligned_new.h>
#include <morva/geometry/mesh_data_arrays.h>
#include <morva/geometry/vertex.h>
#include <morva/geometry/vertex_attrib_array.h>
#include <morva/math/vec.h>

#include <cstddef>

namespace morva {

// The six core vertex attributes, in the order they sit in a vertex record
// and in a mesh's vertex buffer.
enum class VertexAttrib { position, color, normal, uv0, uv1, tangent };
constexpr int kVertexAttribCount = 6;
static_assert(static_cast<int>(VertexAttrib::tangent) + 1 == kVertexAttribCount,
              "one count for VertexAttrib");

// Index of a core attribute in per-attribute arrays.
constexpr int attrib_index(VertexAttrib attrib) { return static_cast<int>(attrib); }

// What every access to a mesh's vertex storage depends on; both are public
// fields of the mesh data that callers may change between accesses.
struct MORVA_API VertexSpan {
    size_t count = 0;
    bool separate = true;
};

// The vertex storage of a mesh for one interleaved record type: either one
// array per attribute or one array of records. Attributes the record type
// lacks read as (0, 0, 0, 1), ignore writes and have size 0.
class MORVA_API VertexLayout {
public:
    VertexLayout() = default;
    virtual ~VertexLayout() = default;
    VertexLayout(const VertexLayout&) = delete;
    VertexLayout& operator=(const VertexLayout&) = delete;

    // Null unless the records are the 96-byte `Vertex` and interleaved.
    virtual Vertex* base_vertex(VertexSpan span, unsigned long index) const = 0;
    virtual vec4 read(VertexSpan span, VertexAttrib attrib, unsigned long index) const = 0;
    // False when the attribute is missing or the index is out of range.
    virtual bool write(VertexSpan span, VertexAttrib attrib, unsigned long index,
                       const vec4& value) const = 0;

    virtual unsigned int record_size() const = 0;
    virtual unsigned int element_size(VertexAttrib attrib) const = 0;
    virtual unsigned int vector_dim(VertexAttrib attrib) const = 0;
    virtual void* records(bool separate) const = 0;
    virtual void* array(VertexAttrib attrib, bool separate) const = 0;

    // Throws std::bad_alloc (or a relative); release() then undoes the part
    // that was made.
    virtual void alloc(size_t count, bool separate, int alignment) = 0;
    virtual void release() = 0;
};

// One attribute of a record type, named by its field (`&Record::member`),
// with the separate array that holds it in separate-array mode.
template <auto Field> class LayoutField;

template <class T> struct SeparateArrayOf;
template <> struct SeparateArrayOf<vec4> {
    using type = VertexAttribArray;
};
template <> struct SeparateArrayOf<vec3> {
    using type = VertexAttribArray_3f;
};
template <> struct SeparateArrayOf<vec2> {
    using type = VertexAttribArray_2f;
};

template <class Record, class T, T Record::*Field> class LayoutField<Field> {
public:
    static constexpr unsigned int element_size = sizeof(T);
    static constexpr unsigned int vector_dim = sizeof(T) / sizeof(float);

    T* slot(VertexSpan span, Record* records, unsigned long index) const
    {
        if (index >= span.count) {
            return nullptr;
        }
        if (span.separate) {
            return m_array.data ? m_array.data + index : nullptr;
        }
        return records ? &(records[index].*Field) : nullptr;
    }
    void* array(bool separate) const { return separate ? m_array.data : nullptr; }
    void alloc(size_t count, int alignment) { alloc_attrib_array(m_array, count, alignment); }
    void release() { free_attrib_array(m_array); }

private:
    typename SeparateArrayOf<T>::type m_array;
};

// An attribute the record type does not have.
template <> class LayoutField<nullptr> {
public:
    static constexpr unsigned int element_size = 0;
    static constexpr unsigned int vector_dim = 0;

    template <class Record> vec4* slot(VertexSpan, Record*, unsigned long) const { return nullptr; }
    void* array(bool) const { return nullptr; }
    void alloc(size_t, int) {}
    void release() {}
};

// The fields of each record type and its aligned allocator.
template <class Record> struct RecordFields;

template <> struct RecordFields<Vertex> {
    static constexpr auto position = &Vertex::position;
    static constexpr auto color = &Vertex::color;
    static constexpr auto normal = &Vertex::normal;
    static constexpr auto uv0 = &Vertex::uv0;
    static constexpr auto uv1 = &Vertex::uv1;
    static constexpr auto tangent = &Vertex::tangent;
    static constexpr auto aligned_new = &AlignedNew_Vertex;
};

template <> struct RecordFields<Vertex_64> {
    static constexpr auto position = &Vertex_64::position;
    static constexpr auto color = &Vertex_64::color;
    static constexpr auto normal = &Vertex_64::normal;
    static constexpr auto uv0 = &Vertex_64::uv0;
    static constexpr auto uv1 = nullptr;
    static constexpr auto tangent = &Vertex_64::tangent;
    static constexpr auto aligned_new = &AlignedNew_Vertex_64;
};

template <> struct RecordFields<Vertex_32> {
    static constexpr auto position = &Vertex_32::position;
    static constexpr auto color = nullptr;
    static constexpr auto normal = &Vertex_32::normal;
    static constexpr auto uv0 = &Vertex_32::uv0;
    static constexpr auto uv1 = nullptr;
    static constexpr auto tangent = nullptr;
    static constexpr auto aligned_new = &AlignedNew_Vertex_32;
};

template <> struct RecordFields<Vertex_PhysXCloth> {
    static constexpr auto position = &Vertex_PhysXCloth::position;
    static constexpr auto color = &Vertex_PhysXCloth::color;
    static constexpr auto normal = &Vertex_PhysXCloth::normal;
    static constexpr auto uv0 = &Vertex_PhysXCloth::uv0;
    static constexpr auto uv1 = nullptr;
    static constexpr auto tangent = &Vertex_PhysXCloth::tangent;
    static constexpr auto aligned_new = &AlignedNew_Vertex_PhysXCloth;
};

template <class Record> class MORVA_API VertexLayoutOf final : public VertexLayout {
public:
    VertexLayoutOf() = default;
    ~VertexLayoutOf() override;

    Vertex* base_vertex(VertexSpan span, unsigned long index) const override;
    vec4 read(VertexSpan span, VertexAttrib attrib, unsigned long index) const override;
    bool write(VertexSpan span, VertexAttrib attrib, unsigned long index, const vec4& value) const override;

    unsigned int record_size() const override { return sizeof(Record); }
    unsigned int element_size(VertexAttrib attrib) const override;
    unsigned int vector_dim(VertexAttrib attrib) const override;
    void* records(bool separate) const override { return separate ? nullptr : m_records; }
    void* array(VertexAttrib attrib, bool separate) const override;

    void alloc(size_t count, bool separate, int alignment) override;
    void release() override;

private:
    using Fields = RecordFields<Record>;

    // Calls `visit` with the field that stores `attrib`.
    template <class Visit> auto with_field(VertexAttrib attrib, Visit visit) const;
    void alloc_records(size_t count, int alignment);
    void release_records();

    LayoutField<Fields::position> m_position;
    LayoutField<Fields::color> m_color;
    LayoutField<Fields::normal> m_normal;
    LayoutField<Fields::uv0> m_uv0;
    LayoutField<Fields::uv1> m_uv1;
    LayoutField<Fields::tangent> m_tangent;
    Record* m_records = nullptr;
    // Set only when the records came from the aligned allocator; it is the
    // block to free.
    unsigned char* m_records_raw = nullptr;
};

extern template class VertexLayoutOf<Vertex>;
extern template class VertexLayoutOf<Vertex_64>;
extern template class VertexLayoutOf<Vertex_32>;
extern template class VertexLayoutOf<Vertex_PhysXCloth>;

} // namespace morva
