// SPDX-License-Identifier: MIT
#include <morva/geometry/vertex_attrib_array.h>

namespace morva {

// Each reset zeroes its array's count and storage pointers without freeing them; only the vec4
// array also clears its dirty flag.
void VertexAttribArray::reset()
{
    count = 0;
    raw = nullptr;
    data = nullptr;
    dirty = false;
}

void VertexAttribArray_3f::reset()
{
    count = 0;
    raw = nullptr;
    data = nullptr;
}

void VertexAttribArray_2f::reset()
{
    count = 0;
    raw = nullptr;
    data = nullptr;
}

} // namespace morva
