// SPDX-License-Identifier: MIT
#include "loader_support.h"

#include "support/temp_dir.h"

#include <morva/geometry/mesh.h>
#include <morva/scene/model.h>

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace morva;

namespace morva_test {

// A null model or one without mesh children gives all zeros. Children that are not meshes are
// skipped.
ModelStats model_stats(Model* model)
{
    ModelStats s;
    bool first = true;
    for (unsigned long i = 0; model && i < model->get_num_children(); ++i) {
        Mesh* mesh = dynamic_cast<Mesh*>(model->get_child(i));
        if (!mesh)
            continue;
        ++s.meshes;
        s.triangles += mesh->get_num_faces(nullptr);
        const unsigned long n = mesh->get_num_vertices(nullptr);
        s.vertices += n;
        for (unsigned long v = 0; v < n; ++v) {
            const vec4 p = mesh->get_vertex_position(v);
            // The bounds start at the first vertex found, so the vec3 defaults never widen them.
            // With no vertices, lo and hi keep those defaults.
            if (first) {
                s.lo = s.hi = vec3(p.x, p.y, p.z);
                first = false;
            }
            s.lo = vec3(std::min(s.lo.x, p.x), std::min(s.lo.y, p.y), std::min(s.lo.z, p.z));
            s.hi = vec3(std::max(s.hi.x, p.x), std::max(s.hi.y, p.y), std::max(s.hi.z, p.z));
        }
    }
    return s;
}

Mesh* find_mesh(Model* model, const std::string& name)
{
    // The first match in child order wins.
    for (unsigned long i = 0; model && i < model->get_num_children(); ++i) {
        Mesh* mesh = dynamic_cast<Mesh*>(model->get_child(i));
        if (mesh && name == mesh->get_name())
            return mesh;
    }
    return nullptr;
}

std::string model_file_test_name(const ::testing::TestParamInfo<std::string>& info)
{
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
    // Every non-alphanumeric character then becomes '_': "RotatingCube.3DS" gives
    // "RotatingCube_3DS".
    std::string name = info.param.substr(info.param.rfind('/') + 1);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

void write_truncated_copy(const std::string& source, const std::string& dest, size_t bytes)
{
    const std::string content = read_file(source);
    // A count past the end copies the whole file.
    write_file(dest, content.substr(0, std::min(bytes, content.size())));
}

} // namespace morva_test
