// SPDX-License-Identifier: MIT
// docs/automatic-names.md lists exactly the names the engine feeds.
#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <morva/scene/light.h>
#include <morva/shading/gpu_program_data.h>
#include <morva/shading/internal/automatic_names.h>
#include <morva/shading/internal/default_programs.h>

#include <map>
#include <sstream>
#include <string>

using namespace morva;

namespace {

// Name -> kind column, from the table rows ("| `name` | kind | ...").
std::map<std::string, std::string> documented_names(std::string& duplicates)
{
    // Keyed by name, so the comparison does not depend on the order of the table rows.
    std::map<std::string, std::string> names;
    std::istringstream in(morva_test::read_file(MORVA_DOCS_DIR "/automatic-names.md"));
    std::string line;
    while (std::getline(in, line)) {
        // Only rows whose first cell opens with a backtick count. `rfind` at position 0 is a
        // prefix test, so headers, separator rows and prose are skipped.
        if (line.rfind("| `", 0) != 0)
            continue;
        // The search starts at 3, just past the opening "| `". For the row "| `a` | uniform | x
        // |", end is 4 and the name is "a".
        const size_t end = line.find('`', 3);
        // Continuing that row: the next "| " after the name is at 6, so kind_start is 8. " |" is
        // found at 15, which gives the kind "uniform" (length 7).
        const size_t kind_start = line.find("| ", end) + 2;
        const size_t kind_end = line.find(" |", kind_start);
        if (end == std::string::npos || kind_end == std::string::npos)
            continue;
        const std::string name = line.substr(3, end - 3);
        // `emplace` keeps the first row for a repeated name. The repeat is appended to duplicates
        // with a trailing space, so the test can print every doubled name.
        if (!names.emplace(name, line.substr(kind_start, kind_end - kind_start)).second)
            duplicates += name + " ";
    }
    return names;
}

// Every name the engine feeds, from its own tables, with its kind.
std::map<std::string, std::string> engine_names()
{
    // Built from the engine's own getters and constants rather than from literals, so a renamed
    // name changes what the table must say.
    std::map<std::string, std::string> names;
    GpuProgramData program;
    // Slots with no name return null and are left out. The kind carries the slot number, so a row
    // must read e.g. "attribute, slot 0".
    for (int i = 0; i < GpuProgramData::kNumAutoAttribs; ++i) {
        if (const char* name = program.get_vertex_attrib_name(i))
            names[name] = "attribute, slot " + std::to_string(i);
    }
    for (const char* name :
         {program.get_model_matrix_uniform_name(), program.get_view_matrix_uniform_name(),
          program.get_projection_matrix_uniform_name(), program.get_model_view_matrix_uniform_name(),
          program.get_view_projection_matrix_uniform_name(),
          program.get_model_view_projection_matrix_uniform_name(), program.get_viewport_uniform_name()})
        names[name] = "uniform";
    Light light;
    // Lights feed these names once per light index. The table lists each base with "_<i>" standing
    // for that index.
    for (const char* base : {light.get_position_uniform_name(), light.get_radius_uniform_name(),
                             light.get_ambient_uniform_name(), light.get_diffuse_uniform_name(),
                             light.get_specular_uniform_name()})
        names[std::string(base) + "_<i>"] = "light uniform";
    // The user attribute prefix is documented once, with "<i>" for its number.
    names[std::string(kUserAttribPrefix) + "<i>"] = "user attribute";
    names[kTextureMatrixUniform] = "uniform";
    names[kSkyboxUnprojectUniform] = "uniform";
    // Every material uniform of the default programs is listed. Only the one at
    // MATERIAL_UNIFORM_TEXTURE0 is a sampler.
    for (int i = 0; i < MATERIAL_UNIFORM_COUNT; ++i)
        names[kDefaultProgramMaterialUniforms[i]] =
            i == MATERIAL_UNIFORM_TEXTURE0 ? "texture sampler" : "default-program uniform";
    return names;
}

TEST(AutomaticNames, DocumentListsExactlyTheNamesTheEngineFeeds)
{
    std::string duplicates;
    const std::map<std::string, std::string> documented = documented_names(duplicates);
    const std::map<std::string, std::string> engine = engine_names();
    // Checked on its own, so a doubled row fails even when both copies carry the right kind.
    EXPECT_EQ(duplicates, "");
    // With the loop below, this makes the match exact both ways: each fed name must appear with
    // the same kind, and each documented name must be fed.
    for (const auto& [name, kind] : engine) {
        const auto it = documented.find(name);
        if (it == documented.end())
            ADD_FAILURE() << name << " is fed by the engine but missing from the table";
        else
            EXPECT_EQ(it->second, kind) << name;
    }
    for (const auto& [name, kind] : documented) {
        if (!engine.count(name))
            ADD_FAILURE() << name << " is in the table but the engine does not feed it";
    }
}

} // namespace
