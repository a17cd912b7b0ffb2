// SPDX-License-Identifier: MIT
#pragma once

#include <morva/math/vec.h>

#include <gtest/gtest.h>

#include <string>

namespace morva {
class Material;
class Mesh;
class Model;
} // namespace morva

namespace morva_test {

// What a loaded model holds, summed over its mesh children.
struct ModelStats {
    unsigned long meshes = 0;
    unsigned long triangles = 0;
    unsigned long vertices = 0;
    morva::vec3 lo;
    morva::vec3 hi;
};

ModelStats model_stats(morva::Model* model);

// The mesh child of that name, or null.
morva::Mesh* find_mesh(morva::Model* model, const std::string& name);

// A test name made of a model path's file name: "bunny.obj" gives "bunny_obj".
std::string model_file_test_name(const ::testing::TestParamInfo<std::string>& info);

// A copy of the first `bytes` bytes of `source` in `dest`.
void write_truncated_copy(const std::string& source, const std::string& dest, size_t bytes);

} // namespace morva_test
