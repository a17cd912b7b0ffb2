// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/geometry/vertex.h>

#include <cstddef>
#include <cstdint>

namespace morva {

// Allocate count elements on the C heap at an address that is a multiple
// of `alignment` bytes. The block to free is stored through `raw` (when it
// is non-null); the aligned address is returned. Null when the size
// overflows or the heap refuses. The u32 and vector forms fill the
// elements with their defaults; the vertex forms leave memory as it is.
MORVA_API uint32_t* AlignedNew_u32(size_t count, int alignment, unsigned char** raw);
MORVA_API vec4* AlignedNew_vec4(size_t count, int alignment, unsigned char** raw);
MORVA_API vec3* AlignedNew_vec3(size_t count, int alignment, unsigned char** raw);
MORVA_API vec2* AlignedNew_vec2(size_t count, int alignment, unsigned char** raw);
MORVA_API Vertex* AlignedNew_Vertex(size_t count, int alignment, unsigned char** raw);
MORVA_API Vertex_64* AlignedNew_Vertex_64(size_t count, int alignment, unsigned char** raw);
MORVA_API Vertex_32* AlignedNew_Vertex_32(size_t count, int alignment, unsigned char** raw);
MORVA_API Vertex_PhysXCloth* AlignedNew_Vertex_PhysXCloth(size_t count, int alignment, unsigned char** raw);

// Null the aligned pointer; when `raw` is given, free the block and null it.
MORVA_API void AlignedDelete_u32(uint32_t** ptr, size_t count, unsigned char** raw);
MORVA_API void AlignedDelete_vec4(vec4** ptr, size_t count, unsigned char** raw);
MORVA_API void AlignedDelete_vec3(vec3** ptr, size_t count, unsigned char** raw);
MORVA_API void AlignedDelete_vec2(vec2** ptr, size_t count, unsigned char** raw);
MORVA_API void AlignedDelete_Vertex(Vertex** ptr, size_t count, unsigned char** raw);
MORVA_API void AlignedDelete_Vertex_64(Vertex_64** ptr, size_t count, unsigned char** raw);
MORVA_API void AlignedDelete_Vertex_32(Vertex_32** ptr, size_t count, unsigned char** raw);
MORVA_API void AlignedDelete_Vertex_PhysXCloth(Vertex_PhysXCloth** ptr, size_t count, unsigned char** raw);

} // namespace morva
