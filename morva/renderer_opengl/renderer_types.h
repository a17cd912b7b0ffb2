// SPDX-License-Identifier: MIT
#pragma once

// Enumerations the renderer interface speaks in, and the records it takes
// by pointer. Records and enumerations owned by the resource side of the
// engine are only declared here; their full definitions live with their
// owners and must keep the underlying types declared below (or replace the
// declaration by an include of the owner's header).

#include <morva/shading/image.h>

namespace morva {

// Graphics API behind a renderer. Only OpenGL exists on this platform.
enum MORVA_API3D : int {
    MORVA_API3D_NONE = 0,
    MORVA_API3D_OPENGL = 1,
};

// Depth comparison. Values outside the table behave as LESS.
enum RENDERER_CMP_FUNC : int {
    RENDERER_CMP_FUNC_NEVER = 0,
    RENDERER_CMP_FUNC_LESS = 1,
    RENDERER_CMP_FUNC_LEQUAL = 2,
    RENDERER_CMP_FUNC_GREATER = 3,
    RENDERER_CMP_FUNC_GEQUAL = 4,
    RENDERER_CMP_FUNC_EQUAL = 5,
    RENDERER_CMP_FUNC_NOTEQUAL = 6,
    RENDERER_CMP_FUNC_ALWAYS = 7,
};

// Blend factors; the order is the engine's, not OpenGL's. Values outside
// the table behave as ONE.
enum RENDERER_BLEND_FACTOR : int {
    RENDERER_BLEND_FACTOR_ZERO = 0,
    RENDERER_BLEND_FACTOR_ONE = 1,
    RENDERER_BLEND_FACTOR_SRC_ALPHA = 2,
    RENDERER_BLEND_FACTOR_ONE_MINUS_DST_ALPHA = 3,
    RENDERER_BLEND_FACTOR_ONE_MINUS_DST_COLOR = 4,
    RENDERER_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA = 5,
    RENDERER_BLEND_FACTOR_DST_COLOR = 6,
    RENDERER_BLEND_FACTOR_DST_ALPHA = 7,
    RENDERER_BLEND_FACTOR_SRC_COLOR = 8,
    RENDERER_BLEND_FACTOR_ONE_MINUS_SRC_COLOR = 9,
};

// Values outside the table behave as FRONT_AND_BACK.
enum RENDERER_POLYGON_FACE : int {
    RENDERER_POLYGON_FACE_BACK = 0,
    RENDERER_POLYGON_FACE_FRONT = 1,
    RENDERER_POLYGON_FACE_FRONT_AND_BACK = 2,
};

// The driver states that a helper drawing on its own (skybox, HUD overlay)
// changes for its draw and puts back afterwards.
struct RendererDrawStates {
    bool cull = false;
    RENDERER_POLYGON_FACE cull_face = RENDERER_POLYGON_FACE_BACK;
    bool depth_test = false;
    bool depth_write = true;
    bool blend = false;
    bool scissor = false;
};

// Values outside the table behave as FILL.
enum RENDERER_POLYGON_MODE : int {
    RENDERER_POLYGON_MODE_POINT = 0,
    RENDERER_POLYGON_MODE_LINE = 1,
    RENDERER_POLYGON_MODE_FILL = 2,
};

// Storage usage of buffer objects. DEFAULT and values outside the table
// mean static draw.
enum BUFFER_OBJECT_USAGE : int {
    BUFFER_OBJECT_USAGE_DEFAULT = 0,
    BUFFER_OBJECT_USAGE_STATIC_DRAW = 1,
    BUFFER_OBJECT_USAGE_STATIC_READ = 2,
    BUFFER_OBJECT_USAGE_DYNAMIC_DRAW = 3,
    BUFFER_OBJECT_USAGE_DYNAMIC_READ = 4,
    BUFFER_OBJECT_USAGE_STREAM_DRAW = 5,
    BUFFER_OBJECT_USAGE_STREAM_READ = 6,
};

// Access of a texture bound to an image unit. Any value other than
// WRITE_ONLY and READ_ONLY gives read-write access.
enum DATA_ACCESS_TYPE : int {
    DATA_ACCESS_WRITE_ONLY = 1,
    DATA_ACCESS_READ_ONLY = 2,
    DATA_ACCESS_READ_WRITE = 3,
};

// Defined by GPU programs and textures; 32-bit enumerations.
enum GPU_SHADER_TYPE : int;
enum SAMPLER_FILTERING_MODE : int;
enum SAMPLER_ADDRESSING_MODE : int;

struct vec2;
struct vec3;
struct vec4;
struct mat4;

class MeshData;
class GpuProgramData;
class UniformBufferData;
class TextureData;
class FontData;
class VertexPoolData;
class PolylineData;
class RenderTarget;
class RenderWindow;
class RenderWindow_ExtraData;

} // namespace morva
