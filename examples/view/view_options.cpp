// SPDX-License-Identifier: MIT
#include "view_options.h"

#include "tool_args.h"

namespace view {

int parse_options(int argc, const char* const* argv, Options& o)
{
    // Kept apart and applied after parsing, so --y-up sets 'y' whatever --up said, in any order.
    bool y_up = false;
    tool::Args args("morva-view", "MODEL [OPTION]...",
                    "Loads an OBJ, 3DS or glTF model and shows it lit, in a window of its own (drag with the\n"
                    "left button to orbit, the wheel zooms, Escape quits) or off-screen (headless)\n"
                    "without an X display.");
    args.operand("MODEL", o.model, "the OBJ, 3DS or glTF file to show")
        .text("--screenshot", "FILE", o.screenshot,
              "write the picture to FILE (.png or .jpg) after the frames and exit")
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
                // The range 1.05 to 12 matches the limits ModelView::zoom keeps for a set
                // distance.
                if (!tool::parse_double(v, 1.05, 12.0, d))
                    return false;
                o.distance = static_cast<float>(d);
                o.distance_given = true;
                return true;
            },
            "camera distance from the model's centre in bounding radii", "framed by the bounds")
        .custom(
            "--up", "y|z",
            [&o](const char* v) {
                // Only exactly "y" or "z" passes: "Y", "yz" and an empty value are refused.
                if ((v[0] != 'y' && v[0] != 'z') || v[1])
                    return false;
                o.up = v[0];
                return true;
            },
            "the axis the file was modelled with up", "z for 3DS, y for OBJ")
        .flag("--y-up", y_up, "the older spelling of --up y")
        .flag("--cull", o.cull, "cull back faces (closed models wound counter-clockwise)")
        .flag("--bench", o.bench, "time the frames (vsync off, the camera once around) and print the rate")
        .text("--log", "FILE", o.log_file, "write the engine's log to FILE")
        .flag("--headless", o.headless, "render off-screen through EGL even where there is a display");
    // A non-negative status means help, version or a bad command line; the defaults below are
    // skipped.
    const int status = args.parse(argc, argv);
    if (status >= 0)
        return status;
    if (y_up)
        o.up = 'y';
    // Only an unspecified --msaa is turned off for --bench; "--bench --msaa 4" keeps 4X.
    if (o.bench && !args.given("--msaa"))
        o.msaa = "Off";
    // The bench default comes first, so --bench with --screenshot and no --frames draws 500
    // frames, not 3.
    if (o.frames < 0 && o.bench)
        o.frames = 500;
    if (o.frames < 0 && !o.screenshot.empty())
        o.frames = 3;
    // -1 tells main to run with the filled options.
    return -1;
}

} // namespace view
