// SPDX-License-Identifier: MIT
#include <morva/core/kernel_aux.h>

#include <morva/core/kernel.h>

namespace morva {
namespace aux {

// Forwards unchanged to the kernel singleton. Calling this before core::start makes the kernel
// through Kernel::get but does not start it.
Model* load_model_from_file(const char* filename, const char* model_dir, const char* resource_dir)
{
    return Kernel::get()->load_model_from_file(filename, model_dir, resource_dir);
}

Model* load_model_from_file_lib3ds(const char* filename, const char* model_dir, const char* resource_dir)
{
    return Kernel::get()->load_model_from_file_lib3ds(filename, model_dir, resource_dir);
}

// Only the OBJ loader plug-in is tried, where load_model_from_file hands the file to each loader
// in turn.
Model* load_model_from_file_obj(const char* filename, const char* model_dir, const char* resource_dir)
{
    return Kernel::get()->load_model_from_file_obj(filename, model_dir, resource_dir);
}

Model* load_model_from_file_fbx(const char* filename, const char* model_dir, const char* resource_dir)
{
    return Kernel::get()->load_model_from_file_fbx(filename, model_dir, resource_dir);
}

// The result and color_out come straight from the kernel's method.
int compute_object_vertex_color(Object* obj, unsigned long vertex_index, vec4& color_out, Material* mat,
                                Light* light, bool clamp)
{
    return Kernel::get()->compute_object_vertex_color(obj, vertex_index, color_out, mat, light, clamp);
}

// The transform and the light's position are passed through as given; nothing is read from the
// object or the light here.
int compute_object_vertex_color_v2(Object* obj, const mat4& transform, unsigned long vertex_index,
                                   vec4& color_out, Material* mat, Light* light, const vec4& light_position,
                                   bool clamp)
{
    return Kernel::get()->compute_object_vertex_color_v2(obj, transform, vertex_index, color_out, mat, light,
                                                         light_position, clamp);
}

} // namespace aux
} // namespace morva
