// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/resource_mgr.h>

#include <cstddef>

namespace morva {

class GpuProgram;
class Material;
class Node;
class Renderer;

/// Process-wide manager of GPU programs: creates them from program files,
/// memory, separate stage texts or an effect text, and holds one reference
/// on each until it is stopped or the program is released through it.
class MORVA_API GpuProgramMgr : public ResourceMgr {
public:
    /// The one manager, made on first use.
    static GpuProgramMgr* get();
    ~GpuProgramMgr() override;

    /// Start; stop releases every program of the renderer (the engine calls
    /// both with null at its own start and stop). Both return 1.
    ///@{
    int start(Renderer* renderer) override;
    int stop(Renderer* renderer) override;
    ///@}

    /// A new, registered program; null when it cannot be made.
    ///@{
    GpuProgram* create_gpu_program(const char* name);
    int add_gpu_program(GpuProgram* program);
    ///@}

    /// These return the program even when loading failed: is_valid() and
    /// get_shader_error_messages() tell what went wrong.
    ///@{
    GpuProgram* create_gpu_program_from_file(Renderer* renderer, const char* path, const char* name);
    GpuProgram* create_gpu_program_from_memory(Renderer* renderer, const char* text, size_t length,
                                               const char* name);
    GpuProgram* create_gpu_program_from_shaders(Renderer* renderer, const char* vs, const char* ps,
                                                const char* gs, const char* tcs, const char* tes,
                                                const char* cs, const char* name);
    GpuProgram* create_gpu_program_from_effect(Renderer* renderer, const char* text, const char* name);
    ///@}

    /// Name, load, record validity and register; the result is the validity.
    ///@{
    bool init_gpu_program_from_file(Renderer* renderer, GpuProgram* program, const char* path,
                                    const char* name);
    bool init_gpu_program_from_memory(Renderer* renderer, GpuProgram* program, const char* text,
                                      size_t length, const char* name);
    /// Every given stage is tried even after one fails.
    bool init_gpu_program_from_shaders(Renderer* renderer, GpuProgram* program, const char* vs,
                                       const char* ps, const char* gs, const char* tcs, const char* tes,
                                       const char* cs, const char* name);
    bool init_gpu_program_from_effect(Renderer* renderer, GpuProgram* program, const char* text,
                                      const char* name);
    ///@}

    /// @name Default programs
    /// Built-in per-pixel lit programs, for hosts that want a model on screen
    /// without writing GLSL. They read the engine's matrices and the light
    /// uniforms of light 0 (morva_light_*_0, sent by Light::bind while the
    /// program is active); until a light is bound they light the scene from
    /// the camera (a headlight). A light position with w = 0 is a direction
    /// towards the light in world space. They take the material's ambient,
    /// diffuse, specular colours and shininess, and the textured one its
    /// first texture, which the material feeds on each draw. GLSL 1.50 on a
    /// core profile context, GLSL 1.20 (the OpenGL 2 path) otherwise. The
    /// full list of the names they read is in docs/automatic-names.md.
    /// @{

    /// Name of the untextured default program.
    static constexpr const char* kDefaultLitProgram = "morva_default_lit";
    /// Name of the textured default program (samples morva_Texture0).
    static constexpr const char* kDefaultLitTexturedProgram = "morva_default_lit_textured";

    /// The default program of that name for this renderer's context, built
    /// and registered on the first request; null for an unknown name, a null
    /// renderer or a program that does not build (the reason is logged).
    GpuProgram* get_default_program(Renderer* renderer, const char* name);
    /// True when the program is one of the default programs.
    bool is_default_program(const GpuProgram* program) const;

    /// Off by default. When on, every model the kernel loads afterwards gets
    /// the default programs on its materials that have none (the textured
    /// one when the material names or holds textures), and meshes without
    /// any material get a shared plain material. The programs are built with
    /// `renderer`, which must be current; a null renderer turns it off, and
    /// so does stopping the manager (the engine's stop).
    void set_default_programs_for_models(Renderer* renderer, bool state);
    bool get_default_programs_for_models_state() const;
    /// What loading does when the switch is on, for a tree built otherwise:
    /// returns the number of materials that got a program, -1 when the
    /// programs cannot be built.
    int apply_default_programs(Renderer* renderer, Node* root);
    /// @}

private:
    GpuProgramMgr();
    GpuProgram* new_program();
};

} // namespace morva
