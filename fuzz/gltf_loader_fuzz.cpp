// SPDX-License-Identifier: MIT
// Bytes -> glTF loader (.gltf text or .glb) -> Model of objects, meshes,
// materials and textures. Only data inside the input is read: no directory
// is given for external files, so every URI that is not a data URI is
// refused.
// Run: build-fuzz/gltf_loader_fuzz fuzz/corpus/gltf_loader -timeout=5 -rss_limit_mb=2048
#include <morva/loaders/loader3d_gltf.h>
#include <morva/scene/model.h>
#include <morva/shading/image_codec_stb.h>
#include <morva/shading/material_mgr.h>
#include <morva/shading/texture_mgr.h>

#include <cstdint>

using namespace morva;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Embedded images are decoded through the engine's codecs.
    TextureMgr::get()->register_image_codec_plugin(new ImageCodecStb);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Loader3D_glTF loader;
    Model* model = new Model;
    loader.load_from_memory(model, data, size, nullptr, "fuzz input");
    model->release(nullptr, nullptr);
    // Each input starts without the materials and textures of the last.
    MaterialMgr::get()->stop(nullptr);
    TextureMgr::get()->release_all_textures(nullptr, nullptr);
    return 0;
}
