// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>
#include <morva/loaders/loader3d.h>

#include <cstddef>

namespace morva {

// Core loader of glTF 2.0 files (.gltf with external or embedded data,
// .glb), recognised by their content. The default scene (or the first)
// becomes a tree of objects under the model, one per glTF node with the
// node's matrix or translation, rotation and scale as its transform, and
// one mesh per triangle primitive under its node's object; a glTF mesh that
// several nodes use is stored once and shared.
//
// Materials: one engine material per glTF material and load, named
// "<file>#<load>/<index>:<glTF name>" so that no other file's material of
// the same name is taken for it. Their colours come from metallic-roughness
// as follows, with base colour B, metallic m, roughness r, emissive E:
//   diffuse   = B.rgb * (1 - m/2), alpha B.a for blended materials, else 1
//   specular  = mix(0.04, B.rgb, m) * (1 - r)
//   shininess = 2 / r^4 - 2, kept within [1, 128]
//   ambient   = 0.2 * B.rgb + E (the emission shows where the light's
//               ambient term does)
//   opacity   = B.a for blended materials, else 1
// The base colour texture (decoded on the CPU through the engine's image
// codecs, with its sampler's wrap and filters; uploaded by the host's
// async_texture_loading_process_all_materials, as other models' textures
// are loaded) is the material's texture 0; normal,
// occlusion, emissive and metallic-roughness textures have no place in an
// engine material and are left out, as are alpha cut-offs and double
// sidedness, with a line in the log.
class MORVA_API Loader3D_glTF : public Loader3D {
public:
    Loader3D_glTF();
    ~Loader3D_glTF() override;

    bool load_from_file(Model* model, const char* filename) override;
    // The same from the bytes of a .gltf or .glb. External files are read
    // from under `base_dir` only; with a null `base_dir` none are.
    // `source_name` names the data in the log and in material names.
    bool load_from_memory(Model* model, const void* data, size_t size, const char* base_dir,
                          const char* source_name);

    // True for the bytes of a glTF file (GLB magic, or JSON naming an asset).
    static bool recognises(const void* data, size_t size);

    struct Loader3DglTFData;

private:
    Loader3DglTFData* m_data;
};

} // namespace morva
