// SPDX-License-Identifier: MIT
// The stand-alone model readers of the load case, each through its own
// documented entry point: tinyobjloader's LoadObj (OBJ only) and assimp's
// Importer::ReadFile with triangulation. Built twice, once per library.
#include "peer_common.h"

#if defined(PEER_ASSIMP)
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#else
#include <tiny_obj_loader.h>
#endif

int main(int argc, char** argv)
{
    peers::Args args;
    if (!peers::parse_args(argc, argv, args) || args.mode != "load")
        return peers::usage(argv[0]);
#if defined(PEER_ASSIMP)
    Assimp::Importer importer;
    peers::LoadMeter meter;
    const aiScene* scene = importer.ReadFile(args.file, aiProcess_Triangulate);
    const bool ok = scene != nullptr;
#else
    const size_t slash = args.file.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : args.file.substr(0, slash + 1);
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    peers::LoadMeter meter;
    const bool ok =
        tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, args.file.c_str(), dir.c_str());
#endif
    meter.finish(ok);
    return ok ? 0 : 1;
}
