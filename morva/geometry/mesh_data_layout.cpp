// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_data_layout.h>

#include <cstdlib>
#include <new>
#include <type_traits>

namespace morva {

namespace {

// Shorter vectors are padded to four components. A vec3 gets w = 1, and a vec2 uv (0.25, 0.75)
// reads as (0.25, 0.75, 0, 1).
vec4 widen(const vec4& v) { return v; }

vec4 widen(const vec3& v) { return vec4(v.x, v.y, v.z, 1.0f); }

vec4 widen(const vec2& v) { return vec4(v.x, v.y, 0.0f, 1.0f); }

// Storing into a narrower field drops the trailing components of the vec4.
void store(vec4& to, const vec4& v) { to = v; }

void store(vec3& to, const vec4& v) { to = vec3(v.x, v.y, v.z); }

void store(vec2& to, const vec4& v) { to = vec2(v.x, v.y); }

} // namespace

// Release frees both the separate arrays and the records, so destruction needs no knowledge of
// which mode was used.
template <class Record> VertexLayoutOf<Record>::~VertexLayoutOf() { release(); }

template <class Record>
template <class Visit>
auto VertexLayoutOf<Record>::with_field(VertexAttrib attrib, Visit visit) const
{
    // Tangent, and any value outside the enum, falls through to m_tangent. Because the return type
    // is deduced, every visit call must yield the same type, which is why the lambdas widen or
    // convert inside.
    switch (attrib) {
    case VertexAttrib::position:
        return visit(m_position);
    case VertexAttrib::color:
        return visit(m_color);
    case VertexAttrib::normal:
        return visit(m_normal);
    case VertexAttrib::uv0:
        return visit(m_uv0);
    case VertexAttrib::uv1:
        return visit(m_uv1);
    case VertexAttrib::tangent:
        break;
    }
    return visit(m_tangent);
}

template <class Record>
Vertex* VertexLayoutOf<Record>::base_vertex(VertexSpan span, unsigned long index) const
{
    // Only the full Vertex record type can yield a pointer, and only in interleaved mode with
    // records allocated and the index below the count.
    if constexpr (std::is_same_v<Record, Vertex>) {
        if (span.separate || !m_records || index >= span.count) {
            return nullptr;
        }
        return m_records + index;
    } else {
        return nullptr;
    }
}

template <class Record>
vec4 VertexLayoutOf<Record>::read(VertexSpan span, VertexAttrib attrib, unsigned long index) const
{
    // A null slot, from a missing attribute, an out-of-range index or unallocated storage, yields
    // a default-constructed vec4.
    return with_field(attrib, [&](const auto& field) {
        const auto* element = field.slot(span, m_records, index);
        return element ? widen(*element) : vec4();
    });
}

template <class Record>
bool VertexLayoutOf<Record>::write(VertexSpan span, VertexAttrib attrib, unsigned long index,
                                   const vec4& value) const
{
    // Missing fields return a null vec4* from their slot, so this lambda compiles for them but
    // always reports false.
    return with_field(attrib, [&](const auto& field) {
        auto* element = field.slot(span, m_records, index);
        if (!element) {
            return false;
        }
        store(*element, value);
        return true;
    });
}

template <class Record> unsigned int VertexLayoutOf<Record>::element_size(VertexAttrib attrib) const
{
    // For Vertex_32, uv0 gives 8 bytes and dimension 2, while color gives 0 for both.
    return with_field(attrib, [](const auto& field) { return field.element_size; });
}

template <class Record> unsigned int VertexLayoutOf<Record>::vector_dim(VertexAttrib attrib) const
{
    return with_field(attrib, [](const auto& field) { return field.vector_dim; });
}

template <class Record> void* VertexLayoutOf<Record>::array(VertexAttrib attrib, bool separate) const
{
    return with_field(attrib, [separate](const auto& field) { return field.array(separate); });
}

// Interleaved mode allocates only the records. Separate mode allocates one array per field, and
// missing fields do nothing; if one throws, the arrays made before it stay until release().
template <class Record> void VertexLayoutOf<Record>::alloc(size_t count, bool separate, int alignment)
{
    if (!separate) {
        alloc_records(count, alignment);
        return;
    }
    m_position.alloc(count, alignment);
    m_normal.alloc(count, alignment);
    m_tangent.alloc(count, alignment);
    m_color.alloc(count, alignment);
    m_uv0.alloc(count, alignment);
    m_uv1.alloc(count, alignment);
}

// Frees every separate array and the records regardless of mode, so changing span.separate between
// alloc and release still frees everything.
template <class Record> void VertexLayoutOf<Record>::release()
{
    m_position.release();
    m_color.release();
    m_normal.release();
    m_uv0.release();
    m_uv1.release();
    m_tangent.release();
    release_records();
}

template <class Record> void VertexLayoutOf<Record>::alloc_records(size_t count, int alignment)
{
    // Plain new[] leaves m_records_raw null, which is how release_records picks delete[].
    if (alignment < 1) {
        m_records = new Record[count];
        return;
    }
    // The aligned allocator returns the record pointer and stores the underlying block in
    // m_records_raw; a null result becomes std::bad_alloc.
    m_records = Fields::aligned_new(count, alignment, &m_records_raw);
    if (!m_records) {
        throw std::bad_alloc();
    }
}

template <class Record> void VertexLayoutOf<Record>::release_records()
{
    // Aligned records are freed through the raw block with std::free, not through the record
    // pointer.
    if (m_records_raw) {
        std::free(m_records_raw);
        m_records_raw = nullptr;
    } else {
        delete[] m_records;
    }
    m_records = nullptr;
}

// Explicit instantiations matching the header's extern declarations, so the member definitions
// exist only in this translation unit.
template class VertexLayoutOf<Vertex>;
template class VertexLayoutOf<Vertex_64>;
template class VertexLayoutOf<Vertex_32>;
template class VertexLayoutOf<Vertex_PhysXCloth>;

} // namespace morva
