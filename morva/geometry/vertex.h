// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/vec.h>

#include <cstdint>

namespace morva {

enum VERTEX_FORMAT {
    VERTEX_FORMAT_DEFAULT = 0,
    VERTEX_FORMAT_64 = 1,
    VERTEX_FORMAT_32 = 2,
    VERTEX_FORMAT_PHYSX_CLOTH = 3,
};

// The interleaved vertex records are uploaded byte for byte and described
// to the graphics API by offset, so none of them may carry padding.
struct MORVA_API Vertex {
    vec4 position;
    vec4 color;
    vec4 normal;
    vec4 uv0;
    vec4 uv1;
    vec4 tangent;
};

struct MORVA_API Vertex_64 {
    vec3 position;
    vec4 color;
    vec3 normal;
    vec2 uv0;
    vec4 tangent;
};

struct MORVA_API Vertex_32 {
    vec3 position;
    vec3 normal;
    vec2 uv0;
};

struct MORVA_API Vertex_PhysXCloth {
    vec4 position;
    vec4 color;
    vec3 normal;
    vec2 uv0;
    vec3 tangent;
};

static_assert(sizeof(Vertex) == 96, "Vertex must be 96 packed bytes");
static_assert(sizeof(Vertex_64) == 64, "Vertex_64 must be 64 packed bytes");
static_assert(sizeof(Vertex_32) == 32, "Vertex_32 must be 32 packed bytes");
static_assert(sizeof(Vertex_PhysXCloth) == 64, "Vertex_PhysXCloth must be 64 packed bytes");

// Triangles, three vertex indices each.
struct MORVA_API FaceU16 {
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
};

struct MORVA_API FaceU32 {
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
};

static_assert(sizeof(FaceU16) == 6, "FaceU16 must be 6 packed bytes");
static_assert(sizeof(FaceU32) == 12, "FaceU32 must be 12 packed bytes");

// A range of faces drawn with one material; last_face is inclusive and -1
// marks an empty range.
struct MORVA_API MaterialSubset {
    uint32_t first_face = 0;
    int32_t last_face = -1;
    uint32_t material_id = 0;
};

} // namespace morva
