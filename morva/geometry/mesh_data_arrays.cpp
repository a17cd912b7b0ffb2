// SPDX-License-Identifier: MIT
#include <morva/geometry/mesh_data_arrays.h>

#include <morva/geometry/aligned_new.h>

#include <cstddef>
#include <new>

namespace morva {

namespace {

// The three array types differ only in element type and in which aligned
// allocator pair serves them.
template <class Array, class T>
void alloc_with(Array& array, unsigned long count, int alignment,
                T* (*aligned_new)(size_t, int, unsigned char**))
{
    // An alignment below 1 falls back to plain new[] and leaves raw untouched, and free_with takes
    // the delete[] path whenever raw is null.
    if (alignment < 1) {
        array.data = new T[count];
        array.count = count;
        return;
    }
    // The aligned allocator records the block to free in raw. A null result becomes
    // std::bad_alloc, so count is only set once storage exists.
    array.data = aligned_new(count, alignment, &array.raw);
    if (!array.data) {
        throw std::bad_alloc();
    }
    array.count = count;
}

template <class Array, class T>
void free_with(Array& array, void (*aligned_delete)(T**, size_t, unsigned char**))
{
    // A non-null raw marks aligned storage, which must go back through the matching aligned delete
    // rather than delete[].
    if (array.raw) {
        aligned_delete(&array.data, array.count, &array.raw);
    } else {
        delete[] array.data;
    }
    array.reset();
}

} // namespace

void alloc_attrib_array(VertexAttribArray& array, unsigned long count, int alignment)
{
    // Each overload pairs its array's element type with the matching allocator: vec4, vec3 or
    // vec2.
    alloc_with(array, count, alignment, AlignedNew_vec4);
}

void alloc_attrib_array(VertexAttribArray_3f& array, unsigned long count, int alignment)
{
    alloc_with(array, count, alignment, AlignedNew_vec3);
}

void alloc_attrib_array(VertexAttribArray_2f& array, unsigned long count, int alignment)
{
    alloc_with(array, count, alignment, AlignedNew_vec2);
}

void free_attrib_array(VertexAttribArray& array) { free_with(array, AlignedDelete_vec4); }

void free_attrib_array(VertexAttribArray_3f& array) { free_with(array, AlignedDelete_vec3); }

void free_attrib_array(VertexAttribArray_2f& array) { free_with(array, AlignedDelete_vec2); }

} // namespace morva
