// SPDX-License-Identifier: MIT
// Bytes -> OBJ reader (with an MTL library) -> Model of meshes and materials.
// The input is the OBJ text, optionally followed by a zero byte and the text
// every mtllib line receives.
// Run: build-fuzz/obj_loader_fuzz fuzz/corpus/obj_loader -timeout=5 -rss_limit_mb=2048
#include <morva/loaders/loader3d_obj.h>
#include <morva/loaders/obj_reader.h>
#include <morva/scene/model.h>
#include <morva/shading/material_mgr.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace morva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const char* zero = static_cast<const char*>(std::memchr(text, 0, size));
    const size_t obj_size = zero ? size_t(zero - text) : size;
    const std::string mtl = zero ? std::string(zero + 1, size - obj_size - 1) : std::string();

    OBJ_Model obj;
    const ObjLibraryReader library = [&mtl](const std::string&, OBJ_Model& into) {
        read_mtl_text(mtl.data(), mtl.size(), into);
    };
    if (read_obj_text(text, obj_size, library, obj)) {
        Model* model = new Model;
        Loader3D_OBJ::build_model(obj, model);
        model->release(nullptr, nullptr);
    }
    // Materials are shared by name across loads: start every input afresh.
    MaterialMgr::get()->stop(nullptr);
    return 0;
}
