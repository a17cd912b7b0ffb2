// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

namespace morva {

// These forward declarations are all the header needs, because every function below takes these
// types only by pointer or reference.
class Light;
class Material;
class Model;
class Object;
struct mat4;
struct vec4;

// Free-function forms of the kernel's model loading and vertex lighting.
namespace aux {

// Takes the same parameters as the Kernel member of the same name, which tries every 3D loader
// plug-in in turn. A null model_dir or resource_dir there means no directory.
MORVA_API Model* load_model_from_file(const char* filename, const char* model_dir, const char* resource_dir);
MORVA_API Model* load_model_from_file_lib3ds(const char* filename, const char* model_dir, const char* resource_dir);
MORVA_API Model* load_model_from_file_obj(const char* filename, const char* model_dir, const char* resource_dir);
MORVA_API Model* load_model_from_file_fbx(const char* filename, const char* model_dir, const char* resource_dir);
// Takes the same parameters as Kernel::compute_object_vertex_color, which returns 1 after writing
// color_out and 0 when the object or vertex is missing.
MORVA_API int compute_object_vertex_color(Object* obj, unsigned long vertex_index, vec4& color_out, Material* mat,
                                Light* light, bool clamp);
MORVA_API int compute_object_vertex_color_v2(Object* obj, const mat4& transform, unsigned long vertex_index,
                                   vec4& color_out, Material* mat, Light* light, const vec4& light_position,
                                   bool clamp);

} // namespace aux
} // namespace morva
