// SPDX-License-Identifier: MIT
// Bytes -> 3DS loader (sanitizer, lib3ds through the adapter) -> Model.
// Run: build-fuzz/lib3ds_loader_fuzz fuzz/corpus/lib3ds_loader -timeout=5 -rss_limit_mb=2048
#include <morva/loaders/loader3d_lib3ds.h>
#include <morva/scene/model.h>
#include <morva/shading/material_mgr.h>

#include <cstdint>

using namespace morva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Loader3D_Lib3ds* loader = new Loader3D_Lib3ds;
    Model* model = new Model;
    loader->load_from_memory(model, data, size);
    model->release(nullptr, nullptr);
    // Materials are shared by name across loads: start every input afresh.
    MaterialMgr::get()->stop(nullptr);
    return 0;
}
