// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/thread.h>

namespace morva {

enum PLUGIN_TYPE {
    PLUGIN_TYPE_NONE = 0,
    PLUGIN_TYPE_RENDERER = 1,
    PLUGIN_TYPE_IMAGE_CODEC = 3,
    PLUGIN_TYPE_LOADER3D = 5,
    PLUGIN_TYPE_OPENCL = 10,
};

// Root of every plug-in: identity, reference count and the two-stage
// life cycle (initialize/terminate, start/stop).
class MORVA_API Plugin {
public:
    Plugin();
    virtual ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    virtual void tracef(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    virtual void tracef_warning(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    virtual void tracef_error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    virtual void tracef_debug(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    virtual int initialize();
    virtual int terminate();
    virtual int start();
    virtual int stop();

    int get_id() const;
    int getid() const;

    void set_name(const char* name);
    void set_author(const char* author);
    void set_build_info(const char* info);
    void set_description(const char* description);
    void set_full_filename(const char* filename);
    const char* get_name() const;
    const char* get_author() const;
    const char* get_build_info() const;
    const char* get_description() const;
    const char* get_full_filename() const;

    void set_version(int major, int minor, int patch);
    int get_version_major() const;
    int get_version_minor() const;
    int get_version_patch() const;

    void set_type(PLUGIN_TYPE type);
    PLUGIN_TYPE get_type() const;

    void set_core_plugin_state(bool core);
    bool get_core_plugin_state() const;

    void set_dynlib_handle(void* handle);
    void* get_dynlib_handle() const;

    int get_ref() const;
    void add_ref();
    void dec_ref();
    // Drops one reference; the last one destroys the plug-in (through the
    // library that created it, when it came from a shared object).
    int release();

    Thread* get_thread();
    Thread* get_thread_ptr();
    void update_thread();
    bool check_thread() const;

    bool is_initialized() const { return m_initialized; }
    bool is_started() const { return m_started; }

    struct PluginData;

protected:
    bool m_initialized;
    bool m_started;

private:
    PluginData* m_data;
};

} // namespace morva

// Entry symbols every loadable plug-in exports unmangled.
extern "C" {
typedef morva::Plugin* (*morva_create_plugin_fn)();
typedef int (*morva_destroy_plugin_fn)(morva::Plugin*);
}
