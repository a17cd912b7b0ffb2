// SPDX-License-Identifier: MIT
#include "tool_env.h"

#include <morva/core/core.h>
#include <morva/core/kernel.h>
#include <morva/core/log.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace tool {

namespace {

// The log's stamped lines read "<stamp> <*> text" (error) or
// "<stamp> <!> text" (warning); information stays in the log file.
void to_stderr(const char* line, void* user_data)
{
    const char* program = static_cast<const char*>(user_data);
    const char* marks[] = {" <*> ", " <!> "};
    for (const char* mark : marks) {
        if (const char* at = strstr(line, mark)) {
            fprintf(stderr, "%s: %s\n", program, at + strlen(mark));
            return;
        }
    }
}

} // namespace

bool start_engine(const char* program, const std::string& log_file)
{
    using namespace morva;
    core::log_start(log_file.empty() ? nullptr : log_file.c_str());
    Log* log = core::log_get_default();
    // Without a file name the log would open its default file in the
    // working directory at the first line.
    if (log && log_file.empty()) {
        log->set_filename("");
        log->write_to_file(false);
    }
    core::log_set_callback(to_stderr, const_cast<char*>(program));
    core::log_enable(true);
    if (!Kernel::get()->start()) {
        fprintf(stderr, "%s: the engine did not start\n", program);
        return false;
    }
    return true;
}

void stop_engine(const char* program)
{
    const std::string last = std::string(program) + " done.";
    morva::core::stop(last.c_str());
}

std::string executable_dir()
{
    std::vector<char> path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return ".";
    const std::string exe(path.data(), static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// `dir` (absolute) joined with `relative`, its ".." steps taken, so that
// messages name the folder as the user knows it.
std::string joined(std::string dir, const char* relative)
{
    const char* rest = relative;
    while (!strncmp(rest, "../", 3) || !strcmp(rest, "..")) {
        const size_t slash = dir.rfind('/');
        dir = slash == std::string::npos || slash == 0 ? "/" : dir.substr(0, slash);
        rest += rest[2] ? 3 : 2;
    }
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir + rest;
}

// The build mirrors these paths beside the example hosts' folders (see
// examples/CMakeLists.txt), so the same rule holds there.
std::string data_dir(const char* what)
{
    return joined(executable_dir(), MORVA_TOOL_BIN_TO_DATA) + "/" + what + "/";
}

std::string plugin_dir() { return joined(executable_dir(), MORVA_TOOL_BIN_TO_PLUGINS) + "/"; }

void add_plugin_dir() { morva::Kernel::get()->plugin_search_path_add_dir(plugin_dir().c_str()); }

std::string json_escaped(const char* text)
{
    std::string out;
    for (const char* c = text ? text : ""; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (*c == '"' || *c == '\\') {
            out += '\\';
            out += *c;
        } else if (u < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += *c;
        }
    }
    return out;
}

} // namespace tool
