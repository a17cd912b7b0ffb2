// SPDX-License-Identifier: MIT
// morva-info: prints what the engine knows about itself and the machine:
// engine facts and the OpenCL platforms and devices, as text or JSON.
#include "gpu_section.h"
#include "info_sections.h"
#include "tool_args.h"
#include "tool_env.h"

#include <morva/core/core.h>
#include <morva/core/kernel.h>
#include <morva/core/opencl_plugin.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace morva_info {

namespace {

// Loaded from the folder that tool::add_plugin_dir sets, and also named in main's error message.
const char* const kPluginFile = "plugin_morva_opencl_x64.so";

struct Options {
    bool json = false;
    bool headless = false;
    std::string log_file;
};

// Returns the status from args.parse: 0 or more is an exit status that main returns at once, and a
// negative value means go on.
int parse_options(int argc, char** argv, Options& options)
{
    tool::Args args("morva-info", "[OPTION]...",
                    "Prints what the engine knows about itself and the machine: engine facts, the GPU\n"
                    "and its OpenGL implementation, and the OpenCL platforms and devices.\n"
                    "Exit status 1 when the OpenCL plug-in could not be loaded.");
    args.flag("--json", options.json, "print one JSON document instead of plain text")
        .text("--log", "FILE", options.log_file, "write the engine's log to FILE")
        .flag("--headless", options.headless, "ask the GPU through EGL, without X, even where there is a display");
    return args.parse(argc, argv);
}

// Any type other than GPU and CPU, COMPUTE_DEVICE_TYPE_OTHER included, is reported as OTHER.
const char* device_type_name(morva::COMPUTE_DEVICE_TYPE type)
{
    switch (type) {
    case morva::COMPUTE_DEVICE_TYPE_GPU:
        return "GPU";
    case morva::COMPUTE_DEVICE_TYPE_CPU:
        return "CPU";
    default:
        return "OTHER";
    }
}

// Indices that yield no extension are skipped, so the list can be shorter than the reported count.
std::vector<std::string> device_extensions(morva::OpenCLPlugin* cl, unsigned int p, unsigned int d)
{
    std::vector<std::string> names;
    uint64_t count = cl->get_device_num_extensions(p, d);
    for (uint64_t i = 0; i < count; ++i) {
        const morva::OpenCLExtension* extension = cl->get_device_extension(p, d, i);
        if (extension)
            names.emplace_back(extension->name);
    }
    return names;
}

void print_device(InfoWriter& out, morva::OpenCLPlugin* cl, unsigned int p, unsigned int d)
{
    // Every out-value is preset (zeroed 128-byte strings, type OTHER, numbers 0) because the
    // getters' results are not checked. A value a getter leaves unwritten therefore prints as
    // empty or 0.
    char vendor[128] = {}, name[128] = {}, version[128] = {}, driver[128] = {};
    cl->get_device_info(p, d, vendor, name, version, driver);
    morva::COMPUTE_DEVICE_TYPE type = morva::COMPUTE_DEVICE_TYPE_OTHER;
    cl->get_device_type(p, d, &type);
    unsigned int units = 0, clock = 0, units_x_clock = 0;
    cl->get_device_compute_units_info(p, d, &units, &clock, &units_x_clock);
    unsigned long w2 = 0, h2 = 0, w3 = 0, h3 = 0, d3 = 0;
    cl->get_CL_DEVICE_IMAGE2D_MAX_size(p, d, &w2, &h2);
    cl->get_CL_DEVICE_IMAGE3D_MAX_size(p, d, &w3, &h3, &d3);

    std::string title = "Device " + std::to_string(d);
    // The key is nullptr because a device is an element of the platform's devices array, where
    // keys are ignored; the title labels it in text only.
    out.begin_object(nullptr, title.c_str());
    out.field("name", name);
    out.field("vendor", vendor);
    out.field("version", version);
    out.field("driver_version", driver);
    out.field("type", device_type_name(type));
    out.field("compute_units", uint64_t{units});
    out.field("clock_mhz", uint64_t{clock});
    out.field("compute_units_x_clock", uint64_t{units_x_clock});
    out.field("global_mem_size", cl->get_CL_DEVICE_GLOBAL_MEM_SIZE(p, d));
    out.field("local_mem_size", cl->get_CL_DEVICE_LOCAL_MEM_SIZE(p, d));
    out.field("image2d_max_width", uint64_t{w2});
    out.field("image2d_max_height", uint64_t{h2});
    out.field("image3d_max_width", uint64_t{w3});
    out.field("image3d_max_height", uint64_t{h3});
    out.field("image3d_max_depth", uint64_t{d3});
    out.field("max_samplers", cl->get_CL_DEVICE_MAX_SAMPLERS(p, d));
    out.list("extensions", device_extensions(cl, p, d));
    out.end_object();
}

void print_platform(InfoWriter& out, morva::OpenCLPlugin* cl, unsigned int p)
{
    char vendor[128] = {}, name[128] = {}, version[128] = {};
    // The results are not checked: the zeroed buffers and a device count of 0 stand whenever these
    // calls write nothing.
    cl->get_platform_info(p, vendor, name, version);
    unsigned int devices = 0;
    cl->get_num_devices(p, &devices);

    std::string title = "Platform " + std::to_string(p);
    out.begin_object(nullptr, title.c_str());
    out.field("name", name);
    out.field("vendor", vendor);
    out.field("version", version);
    out.begin_array("devices");
    // Device indices run from 0 to devices-1 within platform p, and every plug-in query takes p
    // and d together.
    for (unsigned int d = 0; d < devices; ++d)
        print_device(out, cl, p, d);
    out.end_array();
    out.end_object();
}

// Returns null both when the file cannot be loaded and when it loads as another plug-in type, so
// the static_cast is reached only for an OpenCL plug-in.
morva::OpenCLPlugin* load_opencl_plugin()
{
    tool::add_plugin_dir();
    morva::Plugin* plugin = morva::Kernel::get()->load_plugin(kPluginFile, false, true);
    if (!plugin || plugin->get_type() != morva::PLUGIN_TYPE_OPENCL)
        return nullptr;
    return static_cast<morva::OpenCLPlugin*>(plugin);
}

} // namespace

// The version is joined as major.minor.patch: 2, 1 and 0 give "2.1.0".
void print_engine_section(InfoWriter& out)
{
    morva::Kernel* kernel = morva::Kernel::get();
    std::string version = std::to_string(kernel->get_version_major()) + "." +
                          std::to_string(kernel->get_version_minor()) + "." +
                          std::to_string(kernel->get_version_patch());
    out.begin_object("engine", "Engine");
    out.field("version", version);
    out.field("codename", kernel->get_codename());
    out.field("platform", kernel->get_platform_name());
    out.field("bitness", static_cast<uint64_t>(kernel->get_platform_bitness()));
    out.field("sysname", kernel->get_linux_sysname());
    out.field("release", kernel->get_linux_release());
    out.field("kernel_version", kernel->get_linux_version());
    out.field("machine", kernel->get_linux_machine());
    out.end_object();
}

// The whole "opencl" object is written even without a plug-in (plugin_loaded, available and an
// empty platforms array), so the JSON keeps the same shape. The return value reflects loading
// only, not whether start succeeded.
bool print_opencl_section(InfoWriter& out)
{
    morva::OpenCLPlugin* cl = load_opencl_plugin();
    out.begin_object("opencl", "OpenCL");
    out.field("plugin_loaded", cl != nullptr);
    // start is called only on a loaded plug-in and must return exactly 1. Platforms are counted
    // only after it does.
    bool started = cl && cl->start() == 1;
    out.field("available", started);
    unsigned int platforms = 0;
    if (started)
        cl->get_num_platforms(&platforms);
    out.begin_array("platforms");
    for (unsigned int p = 0; p < platforms; ++p)
        print_platform(out, cl, p);
    out.end_array();
    out.end_object();
    return cl != nullptr;
}

} // namespace morva_info

// Sections go into one writer in a fixed order, and finish runs before stop_engine. The exit
// status depends only on whether the OpenCL plug-in loaded; print_gpu_section's result does not
// change it.
int main(int argc, char** argv)
{
    morva_info::Options options;
    const int parsed = morva_info::parse_options(argc, argv, options);
    if (parsed >= 0)
        return parsed;
    if (!tool::start_engine("morva-info", options.log_file))
        return tool::EXIT_FAILED;
    morva_info::InfoWriter out(stdout, options.json);
    morva_info::print_engine_section(out);
    morva_info::print_gpu_section(out, options.headless);
    bool plugin_loaded = morva_info::print_opencl_section(out);
    out.finish();
    tool::stop_engine("morva-info");
    // The message goes to stderr after the report, so stdout holds nothing but the report and JSON
    // output stays parseable.
    if (!plugin_loaded)
        fprintf(stderr, "morva-info: the OpenCL plug-in %s could not be loaded from %s\n",
                morva_info::kPluginFile, tool::plugin_dir().c_str());
    return plugin_loaded ? tool::EXIT_OK : tool::EXIT_FAILED;
}
