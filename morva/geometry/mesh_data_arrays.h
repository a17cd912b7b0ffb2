// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/vertex_attrib_array.h>

namespace morva {

// Heap storage of the separate attribute arrays. Allocation throws
// std::bad_alloc (or a relative) when the heap refuses; it does not release
// what the array held before. Releasing an empty array is harmless and keeps
// its location.
MORVA_API void alloc_attrib_array(VertexAttribArray& array, unsigned long count, int alignment);
MORVA_API void alloc_attrib_array(VertexAttribArray_3f& array, unsigned long count, int alignment);
MORVA_API void alloc_attrib_array(VertexAttribArray_2f& array, unsigned long count, int alignment);
MORVA_API void free_attrib_array(VertexAttribArray& array);
MORVA_API void free_attrib_array(VertexAttribArray_3f& array);
MORVA_API void free_attrib_array(VertexAttribArray_2f& array);

} // namespace morva
