// SPDX-License-Identifier: MIT
#include <morva/shading/gpu_program.h>
#include <morva/shading/gpu_program_data.h>
#include <morva/shading/uniform_buffer_data.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace morva;

namespace {

// Collects the name in each of the first get_num_uniforms() slots of the uniform list, with "-"
// for a null slot. Tests can then compare the whole layout, unused capacity included, as one
// vector.
std::vector<std::string> recorded_names(const GpuProgramData& data)
{
    std::vector<std::string> names;
    for (int i = 0; i < data.get_num_uniforms(); ++i) {
        GpuProgramUniform* uniform = data.get_uniforms_list()[i];
        // Slots past the recorded uniforms hold null pointers, so each pointer is checked before
        // its name is read.
        names.push_back(uniform ? uniform->name : "-");
    }
    return names;
}

} // namespace

// Checks the default names of the automatic matrix and viewport uniforms and of the vertex
// attributes, reads at out-of-range attribute indices, and that a null name is accepted.
TEST(GpuProgramNames, AutomaticNamesHaveTheirDefaultsAndCanBeSwitchedOff)
{
    GpuProgramData data;
    EXPECT_STREQ(data.get_model_matrix_uniform_name(), "morva_ModelMatrix");
    EXPECT_STREQ(data.get_view_matrix_uniform_name(), "morva_ViewMatrix");
    EXPECT_STREQ(data.get_projection_matrix_uniform_name(), "morva_ProjectionMatrix");
    EXPECT_STREQ(data.get_model_view_matrix_uniform_name(), "morva_ModelViewMatrix");
    EXPECT_STREQ(data.get_view_projection_matrix_uniform_name(), "morva_ViewProjectionMatrix");
    EXPECT_STREQ(data.get_model_view_projection_matrix_uniform_name(), "morva_ModelViewProjectionMatrix");
    EXPECT_STREQ(data.get_viewport_uniform_name(), "morva_Viewport");
    // Defaults for attribute indices 0 to 9, in index order; indices 10 to 15 start without a
    // name.
    const char* const attribs[] = {"morva_Position",
                                   "morva_Color",
                                   "morva_Normal",
                                   "morva_TexCoord0",
                                   "morva_TexCoord1",
                                   "morva_Tangent",
                                   "morva_Instance_Position",
                                   "morva_Instance_Rotation",
                                   "morva_Instance_Scale",
                                   "morva_Instance_Color"};
    // Covers all 16 slots: the ten named ones, then six that read as null.
    for (int i = 0; i < 16; ++i) {
        if (i < 10) {
            EXPECT_STREQ(data.get_vertex_attrib_name(i), attribs[i]) << i;
        } else {
            EXPECT_EQ(data.get_vertex_attrib_name(i), nullptr) << i;
        }
    }
    // Indices just outside the table, 16 and -1, read as null instead of failing.
    EXPECT_EQ(data.get_vertex_attrib_name(16), nullptr);
    EXPECT_EQ(data.get_vertex_attrib_name(-1), nullptr);

    // Setting null is accepted and leaves the name null.
    EXPECT_TRUE(data.set_model_view_projection_matrix_uniform_name(nullptr));
    EXPECT_EQ(data.get_model_view_projection_matrix_uniform_name(), nullptr);
    // A writable buffer: overwriting it after the call and still reading "mvp" shows that the
    // setter kept its own copy.
    char name[] = "mvp";
    EXPECT_TRUE(data.set_model_view_projection_matrix_uniform_name(name));
    name[0] = 'X';
    EXPECT_STREQ(data.get_model_view_projection_matrix_uniform_name(), "mvp");

    // The GpuProgram setter lands in its GpuProgramData, which get_data_ptr() exposes.
    GpuProgram program;
    EXPECT_TRUE(program.set_view_projection_matrix_uniform_name("vp"));
    EXPECT_STREQ(program.get_data_ptr()->get_view_projection_matrix_uniform_name(), "vp");
}

// Renaming an attribute clears linked and raises the pending flag for that index's group, core or
// instancing.
TEST(GpuProgramNames, ChangingAnAttributeNameForcesABindAndRelink)
{
    GpuProgramData data;
    // Starts linked with nothing pending, so every flag change below comes from the setter.
    data.linked = true;
    data.core_vertex_attrib_locations_pending = false;
    data.instancing_vertex_attrib_locations_pending = false;

    // Out-of-range indices are refused and leave linked set.
    EXPECT_FALSE(data.set_vertex_attrib_name(16, "x"));
    EXPECT_FALSE(data.set_vertex_attrib_name(-1, "x"));
    EXPECT_TRUE(data.linked);

    // Index 2 raises only the core flag.
    EXPECT_TRUE(data.set_vertex_attrib_name(2, "my_Normal"));
    EXPECT_STREQ(data.get_vertex_attrib_name(2), "my_Normal");
    EXPECT_FALSE(data.linked);
    EXPECT_TRUE(data.core_vertex_attrib_locations_pending);
    EXPECT_FALSE(data.instancing_vertex_attrib_locations_pending);

    // Clears the core flag first, so the checks below show that index 10 raises only the
    // instancing flag.
    data.core_vertex_attrib_locations_pending = false;
    EXPECT_TRUE(data.set_vertex_attrib_name(10, "my_Misc"));
    EXPECT_TRUE(data.instancing_vertex_attrib_locations_pending);
    EXPECT_FALSE(data.core_vertex_attrib_locations_pending);
    // A null name is accepted and clears the slot.
    EXPECT_TRUE(data.set_vertex_attrib_name(6, nullptr));
    EXPECT_EQ(data.get_vertex_attrib_name(6), nullptr);
}

// Each distinct name gets one entry in the first free slot. The list starts with four slots and
// grows to eight when a fifth name arrives.
TEST(GpuProgramRecordedUniforms, OneEntryPerNameInADenseGrowingList)
{
    GpuProgramData data;
    // A fresh record already reports four slots, all empty.
    EXPECT_EQ(data.get_num_uniforms(), 4);
    EXPECT_TRUE(data.set_uniform_1f("a", 1.0f));
    // The same name again updates its entry rather than adding one, so only slot 0 is filled.
    EXPECT_TRUE(data.set_uniform_1f("a", 2.0f));
    EXPECT_EQ(recorded_names(data), (std::vector<std::string>{"a", "-", "-", "-"}));
    GpuProgramUniform* a = data.find_uniform("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value_f.x, 2.0f);
    EXPECT_EQ(a->type, GPU_SHADER_UNIFORM_1F);
    // A recorded uniform has no location yet, shown as -1.
    EXPECT_EQ(a->location, -1);

    EXPECT_TRUE(data.set_uniform_3i("b", 1, 2, 3));
    EXPECT_TRUE(data.set_uniform_2ui("c", 4u, 5u));
    EXPECT_TRUE(data.set_uniform_4d("d", 1.0, 2.0, 3.0, 4.0));
    EXPECT_TRUE(data.set_uniform_1ui64("e", 0xfedcba9876543210ull));
    // The fifth name overflows the four slots, and the count goes from 4 to 8.
    EXPECT_EQ(data.get_num_uniforms(), 8);
    EXPECT_EQ(recorded_names(data), (std::vector<std::string>{"a", "b", "c", "d", "e", "-", "-", "-"}));
    EXPECT_EQ(data.find_uniform("b")->type, GPU_SHADER_UNIFORM_3I);
    EXPECT_EQ(data.find_uniform("b")->value_i.z, 3);
    // After a three-component set, the unused fourth component reads 1.
    EXPECT_EQ(data.find_uniform("b")->value_i.w, 1);
    EXPECT_EQ(data.find_uniform("c")->type, GPU_SHADER_UNIFORM_2UI);
    EXPECT_EQ(data.find_uniform("c")->value_ui[1], 5u);
    EXPECT_EQ(data.find_uniform("d")->type, GPU_SHADER_UNIFORM_4D);
    EXPECT_EQ(data.find_uniform("d")->value_d.w, 4.0);
    EXPECT_EQ(data.find_uniform("e")->value_ui64, 0xfedcba9876543210ull);

    // A later setter of another kind writes its storage but keeps the kind.
    EXPECT_TRUE(data.set_uniform_4f("a", 5.0f, 6.0f, 7.0f, 8.0f));
    // `a` was taken before the list grew and still points at the live entry, so entries keep their
    // address across growth. The kind stays 1F from the first setter, while value_f takes all four
    // components (w = 8).
    EXPECT_EQ(a->type, GPU_SHADER_UNIFORM_1F);
    EXPECT_EQ(a->value_f.w, 8.0f);

    // A null name is refused, and a lookup of null finds nothing.
    EXPECT_FALSE(data.set_uniform_1f(nullptr, 1.0f));
    EXPECT_EQ(data.find_uniform(nullptr), nullptr);
}

// An entry is dirty from its set until cleared. need_bind_uniforms makes every entry dirty again
// and forgets the resolved locations.
TEST(GpuProgramRecordedUniforms, DirtyUntilSentAndAllDirtyAgainOnRequest)
{
    GpuProgramData data;
    data.set_uniform_1i("a", 1);
    data.set_uniform_1i("b", 2);
    // Both new entries start dirty; clearing them stands for having sent them.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(data.get_uniforms_list()[i]->dirty);
        data.get_uniforms_list()[i]->dirty = false;
    }
    // With locations marked resolved, a new value for b dirties only b.
    data.uniform_locations_resolved = true;
    data.set_uniform_1i("b", 3);
    EXPECT_FALSE(data.find_uniform("a")->dirty);
    EXPECT_TRUE(data.find_uniform("b")->dirty);

    GpuProgram program;
    // With a null renderer, the value is recorded in the program's data instead of being sent.
    program.set_uniform_1i(nullptr, "a", 1);
    program.get_data_ptr()->find_uniform("a")->dirty = false;
    program.get_data_ptr()->uniform_locations_resolved = true;
    // Re-marks every recorded entry dirty and clears uniform_locations_resolved, so the next bind
    // resolves and sends everything again.
    program.need_bind_uniforms();
    EXPECT_TRUE(program.get_data_ptr()->find_uniform("a")->dirty);
    EXPECT_FALSE(program.get_data_ptr()->uniform_locations_resolved);
}

// Array setters copy count × components values. The buffer is reused for an equal count and
// replaced when the count changes.
TEST(GpuProgramRecordedUniforms, ArraysAreCopiedAndReplacedOnlyWhenTheCountChanges)
{
    GpuProgramData data;
    vec4 colors[3] = {vec4(1, 2, 3, 4), vec4(5, 6, 7, 8), vec4(9, 10, 11, 12)};
    // Count 2 of four-component vectors copies 8 floats, indices 0 to 7; colors[2] is not taken.
    ASSERT_TRUE(data.set_uniform_4fv("colors", colors, 2));
    GpuProgramUniform* u = data.find_uniform("colors");
    EXPECT_EQ(u->type, GPU_SHADER_UNIFORM_4FV);
    EXPECT_EQ(u->count, 2);
    const float* first = u->array_f;
    // Changing the source after the set does not reach the copy: first[0] stays 1.
    colors[0].x = 100.0f;
    EXPECT_EQ(first[0], 1.0f);
    EXPECT_EQ(first[7], 8.0f);

    // The same count keeps the same buffer address and refills it, so first[0] now reads the new
    // 100.
    ASSERT_TRUE(data.set_uniform_4fv("colors", colors, 2));
    EXPECT_EQ(u->array_f, first);
    EXPECT_EQ(u->array_f[0], 100.0f);

    // Count 3 needs 12 floats; index 11 holds the last component of colors[2].
    ASSERT_TRUE(data.set_uniform_4fv("colors", colors, 3));
    EXPECT_EQ(u->count, 3);
    EXPECT_EQ(u->array_f[11], 12.0f);

    const int ints[6] = {1, 2, 3, 4, 5, 6};
    // Three ints × count 2 = 6 values, indices 0 to 5.
    ASSERT_TRUE(data.set_uniform_3iv("ints", ints, 2));
    EXPECT_EQ(data.find_uniform("ints")->type, GPU_SHADER_UNIFORM_3IV);
    EXPECT_EQ(data.find_uniform("ints")->array_i[5], 6);
    const double doubles[2] = {0.5, 1.5};
    // Two doubles × count 1 = 2 values.
    ASSERT_TRUE(data.set_uniform_2dv("doubles", doubles, 1));
    EXPECT_EQ(data.find_uniform("doubles")->array_d[1], 1.5);
    const unsigned long long handles[2] = {7, 9};
    ASSERT_TRUE(data.set_uniform_1ui64v("handles", handles, 2));
    EXPECT_EQ(data.find_uniform("handles")->type, GPU_SHADER_UNIFORM_1UI64V);
    EXPECT_EQ(data.find_uniform("handles")->array_ui64[1], 9u);

    // A null array, count 0 and count -1 are each refused, and no entry is created for the name.
    EXPECT_FALSE(data.set_uniform_1fv("none", nullptr, 2));
    EXPECT_FALSE(data.set_uniform_1iv("none", ints, 0));
    EXPECT_FALSE(data.set_uniform_1dv("none", doubles, -1));
    EXPECT_EQ(data.find_uniform("none"), nullptr);
}

// Each matrix setter records its own kind and copies the matrix elements.
TEST(GpuProgramRecordedUniforms, MatricesKeepTheirKinds)
{
    GpuProgramData data;
    float m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    double m4d[16] = {};
    m4d[12] = 3.5;
    EXPECT_TRUE(data.set_uniform_3x3f("m3", m3));
    EXPECT_TRUE(data.set_uniform_4x4d("m4d", m4d));
    // The 16-element array is handed to the 3×3 double setter; only the recorded kind is checked.
    EXPECT_TRUE(data.set_uniform_3x3d("m3d", m4d));
    EXPECT_EQ(data.find_uniform("m3")->type, GPU_SHADER_UNIFORM_3X3F);
    // Index 8 is the last of the nine 3×3 floats.
    EXPECT_EQ(data.find_uniform("m3")->value_mat3[8], 9.0f);
    EXPECT_EQ(data.find_uniform("m4d")->type, GPU_SHADER_UNIFORM_4X4D);
    EXPECT_EQ(data.find_uniform("m4d")->value_mat4d.m[12], 3.5);
    EXPECT_EQ(data.find_uniform("m3d")->type, GPU_SHADER_UNIFORM_3X3D);
    // A null matrix is refused and creates no entry.
    EXPECT_FALSE(data.set_uniform_4x4f("none", nullptr));
    EXPECT_EQ(data.find_uniform("none"), nullptr);
}

// Names are stored and compared over their first 63 characters. Two 64-character names that differ
// only in the last character therefore share one entry, and the second set overwrites the value
// with 2.
TEST(GpuProgramRecordedUniforms, NamesAreComparedOverTheirFirst63Characters)
{
    GpuProgramData data;
    const std::string stem(63, 'n');
    EXPECT_TRUE(data.set_uniform_1i((stem + "A").c_str(), 1));
    EXPECT_TRUE(data.set_uniform_1i((stem + "B").c_str(), 2));
    EXPECT_EQ(recorded_names(data)[0], stem);
    EXPECT_EQ(recorded_names(data)[1], "-");
    EXPECT_EQ(data.find_uniform(stem.c_str())->value_i.x, 2);
}

// Info logs copy exactly the given length and add a terminator. A buffer that is already big
// enough is reused.
TEST(GpuProgramRecord, InfoLogsAreCopiesOfTheGivenLength)
{
    GpuProgramData data;
    // A null text, a zero length and an out-of-range type 8 are each refused, and no log is
    // stored.
    EXPECT_FALSE(data.set_shader_info_log(GPU_SHADER_PIXEL, nullptr, 3));
    EXPECT_FALSE(data.set_shader_info_log(GPU_SHADER_PIXEL, "abc", 0));
    EXPECT_FALSE(data.set_shader_info_log(static_cast<GPU_SHADER_TYPE>(8), "abc", 3));
    EXPECT_EQ(data.get_shader_info_log(GPU_SHADER_PIXEL), nullptr);

    // Length 9 takes only "short log"; the buffer size is 10, the nine characters plus the
    // terminator.
    EXPECT_TRUE(data.set_shader_info_log(GPU_SHADER_PIXEL, "short log, long tail", 9));
    EXPECT_STREQ(data.get_shader_info_log(GPU_SHADER_PIXEL), "short log");
    EXPECT_EQ(data.get_shader_info_log_size(GPU_SHADER_PIXEL), 10u);
    // The shorter log fits in the existing buffer, so the reported size stays 10.
    EXPECT_TRUE(data.set_shader_info_log(GPU_SHADER_PIXEL, "tiny", 4));
    EXPECT_STREQ(data.get_shader_info_log(GPU_SHADER_PIXEL), "tiny");
    EXPECT_EQ(data.get_shader_info_log_size(GPU_SHADER_PIXEL), 10u);
    EXPECT_TRUE(data.set_info_log("link failed badly", 17));
    EXPECT_STREQ(data.get_info_log(), "link failed badly");

    // free_data drops both logs, resets the size to 0 and clears the attribute names as well.
    data.free_data();
    EXPECT_EQ(data.get_shader_info_log(GPU_SHADER_PIXEL), nullptr);
    EXPECT_EQ(data.get_shader_info_log_size(GPU_SHADER_PIXEL), 0u);
    EXPECT_EQ(data.get_info_log(), nullptr);
    EXPECT_EQ(data.get_vertex_attrib_name(0), nullptr);
}

// gpu_shader_type_name gives one name per stage type, and an empty string for type 6 and for the
// out-of-range 9. Default Direct3D 11 entry points and the truncation of long names are checked
// too.
TEST(GpuProgramRecord, StageNamesAndDirect3DEntryPoints)
{
    const char* const names[] = {
        "Vertex",  "Pixel", "Geometry",       "Tessellation control", "Tessellation evaluation",
        "Compute", "",      "Direct3D effect"};
    for (int type = 0; type < kGpuShaderTypeCount; ++type) {
        EXPECT_STREQ(gpu_shader_type_name(static_cast<GPU_SHADER_TYPE>(type)), names[type]);
    }
    EXPECT_STREQ(gpu_shader_type_name(static_cast<GPU_SHADER_TYPE>(9)), "");

    GpuProgramData data;
    // Per-type entry point defaults: VS, PS, GS, HS and DS for the first five types, "main" for
    // the rest.
    const char* const defaults[] = {"VS", "PS", "GS", "HS", "DS", "main", "main", "main"};
    for (int type = 0; type < kGpuShaderTypeCount; ++type) {
        EXPECT_STREQ(data.d3d11_get_entry_point_name(static_cast<GPU_SHADER_TYPE>(type)), defaults[type]);
        EXPECT_EQ(data.d3d11_get_shader_ptr(static_cast<GPU_SHADER_TYPE>(type)), nullptr);
    }
    const std::string longer(200, 'e');
    // Entry point names keep 127 of the 200 characters; block names below keep 63.
    EXPECT_TRUE(data.d3d11_set_entry_point_name(GPU_SHADER_PIXEL, longer.c_str()));
    EXPECT_EQ(std::string(data.d3d11_get_entry_point_name(GPU_SHADER_PIXEL)), longer.substr(0, 127));

    UniformBufferData ub;
    ub.set_block_name(longer.c_str());
    EXPECT_EQ(std::string(ub.get_block_name()), longer.substr(0, 63));
}
