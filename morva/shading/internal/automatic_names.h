// SPDX-License-Identifier: MIT
#pragma once

// Names the engine feeds to programs beside those a GpuProgramData and a
// Light carry themselves. docs/automatic-names.md lists them all, and a test
// holds that list to these and the engine's other name tables.

namespace morva {

// A mesh's own attribute array i reaches the attribute named this plus i.
constexpr const char* kUserAttribPrefix = "morva_Attrib";
// The shadow-map pass's eye-to-light texture matrix.
constexpr const char* kTextureMatrixUniform = "morva_TextureMatrix";
// The skybox's clip-to-world direction matrix.
constexpr const char* kSkyboxUnprojectUniform = "morva_SkyboxUnprojectMatrix";

} // namespace morva
