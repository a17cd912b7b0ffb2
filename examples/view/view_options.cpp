// SPDX-License-Identifier: MIT
#include "view_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace view {

namespace {

bool parse_long(const char* text, long lo, long hi, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (errno || end == text || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool parse_size(const char* text, int& width, int& height)
{
    const char* x = strchr(text, 'x');
    if (!x)
        return false;
    long w = 0, h = 0;
    const std::string first(text, x);
    if (!parse_long(first.c_str(), 16, 8192, w) || !parse_long(x + 1, 16, 8192, h))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

bool parse_msaa(const char* text, std::string& msaa)
{
    static const struct {
        const char* option;
        const char* mode;
    } kModes[] = {{"off", "Off"}, {"2", "2X MSAA"}, {"4", "4X MSAA"}, {"8", "8X MSAA"}};
    for (const auto& m : kModes) {
        if (!strcmp(text, m.option)) {
            msaa = m.mode;
            return true;
        }
    }
    return false;
}

bool parse_distance(const char* text, float& distance)
{
    char* end = nullptr;
    const float v = strtof(text, &end);
    if (end == text || *end || !(v >= 1.05f && v <= 12.0f))
        return false;
    distance = v;
    return true;
}

bool* find_flag(const char* arg, Options& o)
{
    if (!strcmp(arg, "--bench"))
        return &o.bench;
    if (!strcmp(arg, "--cull"))
        return &o.cull;
    return nullptr;
}

} // namespace

const char* usage_text()
{
    return "usage: morva-view MODEL [--screenshot out.png|out.jpg] [--size WxH] [--frames N]\n"
           "                        [--msaa off|2|4|8] [--distance RADII] [--up y|z] [--cull] [--bench]\n"
           "  --up     the axis the file was modelled with up (default: z for 3DS, y for OBJ)\n"
           "  --cull   back faces culled (closed models wound counter-clockwise)\n"
           "  --bench  timed run of N frames (default 500): vsync and multisampling off unless\n"
           "           --msaa is given, the camera once around the model, frames per second printed\n";
}

bool parse_options(int argc, const char* const* argv, Options& o)
{
    bool msaa_given = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (bool* flag = find_flag(arg, o)) {
            *flag = true;
            continue;
        }
        if (!strcmp(arg, "--screenshot") && value) {
            o.screenshot = value;
        } else if (!strcmp(arg, "--size") && value) {
            ok = parse_size(value, o.width, o.height);
        } else if (!strcmp(arg, "--frames") && value) {
            ok = parse_long(value, 1, 100000000, o.frames);
        } else if (!strcmp(arg, "--msaa") && value) {
            ok = msaa_given = parse_msaa(value, o.msaa);
        } else if (!strcmp(arg, "--distance") && value) {
            ok = o.distance_given = parse_distance(value, o.distance);
        } else if (!strcmp(arg, "--up") && value) {
            ok = (!strcmp(value, "y") || !strcmp(value, "z")) && (o.up = value[0]);
        } else if (!strcmp(arg, "--y-up")) {
            o.up = 'y'; // the older spelling of --up y
            continue;
        } else if (arg[0] != '-' && o.model.empty()) {
            o.model = arg;
            continue;
        } else {
            return false;
        }
        if (!ok)
            return false;
        ++i;
    }
    if (o.bench && !msaa_given)
        o.msaa = "Off";
    if (o.frames < 0 && o.bench)
        o.frames = 500;
    if (o.frames < 0 && !o.screenshot.empty())
        o.frames = 3;
    return !o.model.empty();
}

} // namespace view
