// SPDX-License-Identifier: MIT
#include <morva/scene/internal/builtin_program.h>

#include <morva/core/internal/log_line.h>
#include <morva/renderer_opengl/renderer.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_mgr.h>

namespace morva {

// False for a null renderer or when the version query fails, so callers fall back to the GL2
// sources; otherwise only the major number counts, so 3.0 gives true and 2.1 gives false.
bool renderer_is_modern(Renderer* renderer)
{
    int major = 0;
    int minor = 0;
    if (!renderer || !renderer->get_opengl_version(&major, &minor)) {
        return false;
    }
    return major >= 3;
}

GpuProgram* build_builtin_program(Renderer* renderer, bool modern, const BuiltinProgramSources& sources,
                                  const BuiltinProgramMessages& messages,
                                  void (*after_activation)(Renderer*, GpuProgram*))
{
    if (!renderer) {
        return nullptr;
    }
    GpuProgramMgr* mgr = GpuProgramMgr::get();
    // One flag picks both sources, so the vertex and pixel stages always come from the same path.
    // The five other shader slots are left null.
    GpuProgram* program = mgr->create_gpu_program_from_shaders(
        renderer, modern ? sources.gl3_vertex : sources.gl2_vertex,
        modern ? sources.gl3_pixel : sources.gl2_pixel, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!program) {
        return nullptr;
    }
    // A program can come back from the manager yet fail to compile or link. Such a program is
    // released here, so callers only ever see a usable program or null.
    if (!program->is_valid()) {
        const char* text = program->get_shader_error_messages();
        if (text && *text) {
            log_line(LOG_LEVEL_ERROR, messages.tag, messages.error, text);
        } else {
            log_text(LOG_LEVEL_ERROR, messages.tag, messages.no_message);
        }
        mgr->release_resource(renderer, program, nullptr);
        return nullptr;
    }
    if (!program->activate(renderer)) {
        log_text(LOG_LEVEL_ERROR, messages.tag, messages.activation_failed);
        mgr->release_resource(renderer, program, nullptr);
        return nullptr;
    }
    // The hook only runs once activation has succeeded, and it runs before the deactivate below.
    if (after_activation) {
        after_activation(renderer, program);
    }
    // The program is deactivated before it is returned, so building it does not leave it as the
    // renderer's active program.
    program->deactivate(renderer);
    return program;
}

} // namespace morva
