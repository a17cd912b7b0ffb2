// SPDX-License-Identifier: MIT
#pragma once

namespace morva {

class GpuProgram;
class Material;
class Node;
class Renderer;

// Uniforms a material records on a default program before each draw, in the
// order of the table in docs/automatic-names.md.
enum DefaultProgramMaterialUniform {
    MATERIAL_UNIFORM_AMBIENT,
    MATERIAL_UNIFORM_DIFFUSE,
    MATERIAL_UNIFORM_SPECULAR,
    MATERIAL_UNIFORM_SHININESS,
    MATERIAL_UNIFORM_TEXTURED,
    MATERIAL_UNIFORM_TEXTURE0,
    MATERIAL_UNIFORM_COUNT
};
// Defined here rather than in a source file: the name check of the tests
// reads it without linking the program manager's code a second time.
inline constexpr const char* kDefaultProgramMaterialUniforms[MATERIAL_UNIFORM_COUNT] = {
    "morva_material_ambient",   "morva_material_diffuse",  "morva_material_specular",
    "morva_material_shininess", "morva_material_textured", "morva_Texture0",
};

// Records the material's colours, shininess and texture unit on `program`
// when it is a default program; nothing otherwise. The values reach the
// driver with the program's next activation or uniform bind, which both
// draw paths run after the material's textures are bound.
void feed_default_program(const Material* material, GpuProgram* program);

// Run by the kernel on every model it loads: gives the model the default
// programs when the host turned that on.
void apply_default_programs_to_loaded_model(Node* model);

// The program manager's stop: a switch that names this renderer (any, for
// null) goes off, so that no later load reaches a renderer that is gone.
void forget_default_programs_renderer(Renderer* renderer);

} // namespace morva
