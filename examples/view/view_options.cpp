// SPDX-License-Identifier: MIT
#include "view_options.h"

#include "tool_args.h"

namespace view {

int parse_options(int argc, const char* const* argv, Options& o)
{
    tool::Args args("morva-view", "MODEL [OPTION]...",
                    "Loads an OBJ or 3DS model and shows it lit, in a window of its own (drag with the\n"
                    "left button to orbit, the wheel zooms, Escape quits) or on a private Xvfb without\n"
                    "an X display.");
    args.operand("MODEL", o.model, "the OBJ or 3DS file to show")
        .text("--screenshot", "FILE", o.screenshot,
              "write the picture to FILE (.jpg) after the frames and exit")
        .size("--size", o.width, o.height, 16, 8192, "window size in pixels")
        .integer("--frames", "N", o.frames, 1, 100000000, "frames to draw")
        .shown_default("until the window closes; 3 with --screenshot, 500 with --bench")
        .choice("--msaa", o.msaa, {{"off", "Off"}, {"2", "2X MSAA"}, {"4", "4X MSAA"}, {"8", "8X MSAA"}},
                "multisampling")
        .shown_default("4; off with --bench")
        .custom(
            "--distance", "RADII",
            [&o](const char* v) {
                double d = 0.0;
                if (!tool::parse_double(v, 1.05, 12.0, d))
                    return false;
                o.distance = static_cast<float>(d);
                return true;
            },
            "camera distance from the model's centre in bounding radii", "2.6")
        .flag("--y-up", o.y_up, "the file was modelled with Y up, not the format's Z up")
        .flag("--cull", o.cull, "cull back faces (closed models wound counter-clockwise)")
        .flag("--bench", o.bench, "time the frames (vsync off, the camera once around) and print the rate")
        .text("--log", "FILE", o.log_file, "write the engine's log to FILE");
    const int status = args.parse(argc, argv);
    if (status >= 0)
        return status;
    if (o.bench && !args.given("--msaa"))
        o.msaa = "Off";
    if (o.frames < 0 && o.bench)
        o.frames = 500;
    if (o.frames < 0 && !o.screenshot.empty())
        o.frames = 3;
    return -1;
}

} // namespace view
