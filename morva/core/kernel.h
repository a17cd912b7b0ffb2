#pragma once

namespace morva {

class Plugin;
class Renderer;
class Loader3D;
class RenderTarget;
class Texture;

// Process-wide entry object: brings the engine up and down in a fixed
// order, answers version and platform questions and loads plug-ins.
class Kernel {
public:
    static Kernel* get();

    int start();
    int stop();
    bool is_started() const { return m_started; }

    int get_version_major() const;
    int get_version_minor() const;
    int get_version_patch() const;
    int get_version_build() const;
    const char* get_codename() const;
    Renderer* get_null_renderer() const;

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

    int plugin_search_path_add_dir(const char* dir);
    int plugin_search_path_remove_dir(const char* dir);
    int plugin_search_path_clear();
    int plugin_search_path_get(char* buf, unsigned long size) const;

    Plugin* load_plugin(const char* filename, bool reload, bool search);
    int unload_plugin(int id);
    int unload_plugin(Plugin* plugin);
    int unload_all_plugins();
    Plugin* get_plugin(int id);
    int initialize_all_plugins();
    int start_all_plugins();
    int stop_all_plugins();
    int terminate_all_plugins();

    int insert_core_plugin(Plugin* plugin);
    int load_core_plugins();
    int load_core_image_codec_plugins();
    int load_core_loader3d_plugins();
    // create: a new OpenGL renderer, registered but neither initialised nor
    // started. Otherwise the first registered renderer marked as core plug-in.
    Renderer* load_core_opengl_renderer_plugin(bool create);

    // A new texture of the texture manager that uses the target's GPU
    // texture; null for a null target.
    Texture* create_color_texture_from_render_target(RenderTarget* rt, unsigned long index);
    Texture* create_depth_texture_from_render_target(RenderTarget* rt);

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
