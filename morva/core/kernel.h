// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

namespace morva {

class Plugin;
class Renderer;
class Loader3D;
class RenderTarget;
class Texture;
class Model;
class Object;
class Material;
class Light;
struct vec4;
struct mat4;

/// Process-wide entry object: brings the engine up and down in a fixed
/// order, answers version and platform questions and loads plug-ins.
class MORVA_API Kernel {
public:
    /// The one kernel, made on first use and never destroyed.
    static Kernel* get();

    /// Brings the engine up (log, core plug-ins, resource managers) and down
    /// again in the reverse order; 1 on success. is_started() tells which.
    ///@{
    int start();
    int stop();
    bool is_started() const { return m_started; }
    ///@}

    /// Version of the library and its code name. get_null_renderer() is
    /// always null on this system.
    ///@{
    int get_version_major() const;
    int get_version_minor() const;
    int get_version_patch() const;
    int get_version_build() const;
    const char* get_codename() const;
    Renderer* get_null_renderer() const;
    ///@}

    /// Facts about the running system, read once by start() (uname on Linux;
    /// the macOS queries answer empty values here).
    ///@{
    void init_platform_information();
    const char* get_platform_name() const;
    int get_platform_bitness() const;
    const char* get_linux_sysname() const;
    const char* get_linux_release() const;
    const char* get_linux_version() const;
    const char* get_linux_machine() const;
    void get_osx_version(int* major, int* minor, int* patch) const;
    const char* get_osx_codename() const;
    const char* get_osx_kern_osrelease() const;
    ///@}

    /// Folders load_plugin() searches for a plug-in file given without a path;
    /// get copies them, separated by ";", into `buf`.
    ///@{
    int plugin_search_path_add_dir(const char* dir);
    int plugin_search_path_remove_dir(const char* dir);
    int plugin_search_path_clear();
    int plugin_search_path_get(char* buf, unsigned long size) const;
    ///@}

    /// Plug-ins loaded from shared objects and the registry's lifecycle calls
    /// over all of them (PluginMgr does the work); null or 0 on failure.
    ///@{
    Plugin* load_plugin(const char* filename, bool reload, bool search);
    int unload_plugin(int id);
    int unload_plugin(Plugin* plugin);
    int unload_all_plugins();
    Plugin* get_plugin(int id);
    int initialize_all_plugins();
    int start_all_plugins();
    int stop_all_plugins();
    int terminate_all_plugins();
    ///@}

    /// The plug-ins compiled into the library: the image codec, the 3DS and
    /// OBJ loaders. start() runs load_core_plugins(); hosts rarely call these.
    ///@{
    int insert_core_plugin(Plugin* plugin);
    int load_core_plugins();
    int load_core_image_codec_plugins();
    int load_core_loader3d_plugins();
    ///@}
    /// create: a new OpenGL renderer, registered but neither initialised nor
    /// started. Otherwise the first registered renderer marked as core plug-in.
    Renderer* load_core_opengl_renderer_plugin(bool create);

    /// A new texture of the texture manager that uses the target's GPU
    /// texture; null for a null target.
    ///@{
    Texture* create_color_texture_from_render_target(RenderTarget* rt, unsigned long index);
    Texture* create_depth_texture_from_render_target(RenderTarget* rt);
    ///@}

    /// Hands a new model to each 3D loader plug-in in turn; the first that
    /// reads the file wins. Null, with no model left behind, when none does.
    ///@{
    Model* load_model_from_file(const char* filename, const char* model_dir, const char* resource_dir);
    Model* load_model_from_file_v2(const char* filename, const char* model_dir, const char* resource_dir,
                                   bool separate_vertex_arrays, int vertex_alignment);
    Model* load_model_from_file_lib3ds(const char* filename, const char* model_dir, const char* resource_dir);
    Model* load_model_from_file_lib3ds_v2(const char* filename, const char* model_dir,
                                          const char* resource_dir, bool separate_vertex_arrays,
                                          int vertex_alignment);
    Model* load_model_from_file_obj(const char* filename, const char* model_dir, const char* resource_dir);
    Model* load_model_from_file_obj_v2(const char* filename, const char* model_dir, const char* resource_dir,
                                       bool separate_vertex_arrays, int vertex_alignment);
    /// Through the loader plug-in named "morva_plugin_fbx", loaded by the host.
    Model* load_model_from_file_fbx(const char* filename, const char* model_dir, const char* resource_dir);
    Model* load_model_from_file_fbx_v2(const char* filename, const char* model_dir, const char* resource_dir,
                                       bool separate_vertex_arrays, int vertex_alignment);
    ///@}

    /// Lit colour of one vertex of an interleaved mesh: 1 when written, 0
    /// for a null object or an index past its vertices.
    ///@{
    int compute_object_vertex_color(Object* obj, unsigned long vertex_index, vec4& color_out, Material* mat,
                                    Light* light, bool clamp);
    /// The same with the object's transform and the light's position given.
    int compute_object_vertex_color_v2(Object* obj, const mat4& transform, unsigned long vertex_index,
                                       vec4& color_out, Material* mat, Light* light,
                                       const vec4& light_position, bool clamp);
    ///@}

    struct cKernelData;

private:
    Kernel();
    void run_start_hooks();
    void run_stop_hooks();

    cKernelData* m_data;
    bool m_started;
    Loader3D* m_core_loader_3ds;
    Loader3D* m_core_loader_obj;
};

} // namespace morva
