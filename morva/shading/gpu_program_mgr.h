// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/resource_mgr.h>

#include <cstddef>

namespace morva {

class GpuProgram;
class Renderer;

// Process-wide manager of GPU programs: creates them from program files,
// memory, separate stage texts or an effect text, and holds one reference
// on each until it is stopped or the program is released through it.
class MORVA_API GpuProgramMgr : public ResourceMgr {
public:
    static GpuProgramMgr* get();
    ~GpuProgramMgr() override;

    int start(Renderer* renderer) override;
    int stop(Renderer* renderer) override;

    // A new, registered program; null when it cannot be made.
    GpuProgram* create_gpu_program(const char* name);
    int add_gpu_program(GpuProgram* program);

    // These return the program even when loading failed: is_valid() and
    // get_shader_error_messages() tell what went wrong.
    GpuProgram* create_gpu_program_from_file(Renderer* renderer, const char* path, const char* name);
    GpuProgram* create_gpu_program_from_memory(Renderer* renderer, const char* text, size_t length,
                                               const char* name);
    GpuProgram* create_gpu_program_from_shaders(Renderer* renderer, const char* vs, const char* ps,
                                                const char* gs, const char* tcs, const char* tes,
                                                const char* cs, const char* name);
    GpuProgram* create_gpu_program_from_effect(Renderer* renderer, const char* text, const char* name);

    // Name, load, record validity and register; the result is the validity.
    bool init_gpu_program_from_file(Renderer* renderer, GpuProgram* program, const char* path,
                                    const char* name);
    bool init_gpu_program_from_memory(Renderer* renderer, GpuProgram* program, const char* text,
                                      size_t length, const char* name);
    // Every given stage is tried even after one fails.
    bool init_gpu_program_from_shaders(Renderer* renderer, GpuProgram* program, const char* vs,
                                       const char* ps, const char* gs, const char* tcs, const char* tes,
                                       const char* cs, const char* name);
    bool init_gpu_program_from_effect(Renderer* renderer, GpuProgram* program, const char* text,
                                      const char* name);

private:
    GpuProgramMgr();
    GpuProgram* new_program();
};

} // namespace morva
