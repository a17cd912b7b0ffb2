// SPDX-License-Identifier: MIT
#pragma once

namespace morva {

class GpuProgram;
class Renderer;

// Source pair of a built-in program for each path.
struct BuiltinProgramSources {
    const char* gl2_vertex;
    const char* gl2_pixel;
    const char* gl3_vertex;
    const char* gl3_pixel;
};

// Log texts of a built-in program's failures: the first takes the
// compiler's messages (%s), the second stands when there are none.
struct BuiltinProgramMessages {
    const char* tag;
    const char* error;
    const char* no_message;
    const char* activation_failed;
};

// True when the renderer reports OpenGL 3 or later.
bool renderer_is_modern(Renderer* renderer);

// Builds the pair of the renderer's path, checks that it compiled and
// activates, then leaves it inactive and registered with the program
// manager. On failure the reason is logged, the program released and
// null returned. `after_activation` runs while the program is active.
GpuProgram* build_builtin_program(Renderer* renderer, bool modern, const BuiltinProgramSources& sources,
                                  const BuiltinProgramMessages& messages,
                                  void (*after_activation)(Renderer*, GpuProgram*) = nullptr);

} // namespace morva
