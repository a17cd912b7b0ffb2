// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace view {

// What morva-view was asked to do.
struct Options {
    std::string model;
    std::string screenshot;
    std::string log_file;
    int width = 960;
    int height = 720;
    long frames = -1; // < 0: until the window closes
    // Multisampling as the render window names it.
    std::string msaa = "4X MSAA";
    // Camera distance from the model's centre, in bounding-sphere radii.
    float distance = 2.6f;
    // The axis the file was modelled with up, 'y' or 'z'; 0: the file
    // kind's usual one (Z for 3DS, Y for OBJ).
    char up = 0;
    // --distance given: the camera at that distance instead of framing.
    bool distance_given = false;
    // Back faces culled: for closed models wound counter-clockwise.
    bool cull = false;
    // Timed run: vsync off, the camera once around the model over the
    // frames, frames per second printed at the end.
    bool bench = false;
    // Off-screen through EGL even where there is a display.
    bool headless = false;
};

// -1: run with `o`. Otherwise the exit status: 0 after --help or
// --version, 2 after a command line it did not understand (named on stderr).
int parse_options(int argc, const char* const* argv, Options& o);

} // namespace view
