// SPDX-License-Identifier: MIT
// What the tools print when they run: --json output that parses as JSON
// (numbers as numbers), a verdict that needs frames to rest on, the
// engine's errors on stderr, and nothing written into the working
// directory unless asked.
#include "support/temp_dir.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>

#include <fstream>

using namespace morva_test;
using nlohmann::json;

namespace {

json parsed(const ToolRun& run)
{
    try {
        return json::parse(run.out);
    } catch (const json::exception& e) {
        ADD_FAILURE() << "not JSON (" << e.what() << "):\n" << run.out << "\nstderr:\n" << run.err;
        return json();
    }
}

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// Without a display the tool renders headless; the notice saying so
// goes to stderr, so stdout stays one JSON document.
TEST(ToolJson, StressReportIsJsonWithoutADisplay)
{
    TempDir work;
    const ToolRun run =
        run_tool(MORVA_TOOL_STRESS, {"--frames", "3", "--size", "96x64", "--spheres", "4", "--json"},
                 work.path(), {"DISPLAY"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const json report = parsed(run);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["verdict"], "pass");
    EXPECT_TRUE(report["frames"].is_number_integer());
    EXPECT_EQ(report["frames"], 3);
    EXPECT_EQ(report["scanned"], 3);
    EXPECT_TRUE(report["fps"].is_number());
    EXPECT_TRUE(report["artifacts"]["total"].is_number_integer());
    EXPECT_TRUE(entries(work.path()).empty());
}

// A run too short to compare a second frame with the first proves
// nothing: it fails rather than passes.
TEST(ToolJson, StressFailsWithoutAFrameToCompare)
{
    TempDir work;
    const ToolRun run =
        run_tool(MORVA_TOOL_STRESS, {"--seconds", "0.000001", "--size", "96x64", "--spheres", "4", "--json"},
                 work.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const json report = parsed(run);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["verdict"], "fail");
    EXPECT_LT(report["scanned"].get<long>(), 2);
}

TEST(ToolJson, InfoWritesNumbersAsNumbers)
{
    TempDir work;
    const ToolRun run = run_tool(MORVA_TOOL_INFO, {"--json"}, work.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const json info = parsed(run);
    ASSERT_TRUE(info.is_object());
    EXPECT_TRUE(info["engine"]["bitness"].is_number_integer());
    EXPECT_EQ(info["opencl"]["plugin_loaded"], true);
    const json& gpu = info["gpu"];
    ASSERT_EQ(gpu["available"], true) << gpu.dump();
    const json& limits = gpu["limits"];
    EXPECT_TRUE(limits["max_texture_size"].is_number_integer());
    EXPECT_TRUE(limits["max_texture_anisotropy"].is_number()) << limits["max_texture_anisotropy"];
    for (const char* key : {"max_compute_work_group_count", "max_compute_work_group_size"}) {
        if (!limits.contains(key))
            continue;
        ASSERT_EQ(limits[key].size(), 3u) << key;
        for (const json& n : limits[key])
            EXPECT_TRUE(n.is_number_integer()) << key << ": " << n;
    }
    EXPECT_TRUE(entries(work.path()).empty());
}

// No log file and no picture in the working directory unless asked; with
// --log and --screenshot, exactly those.
TEST(ToolFiles, WrittenOnlyWhenAsked)
{
    for (const char* tool : {MORVA_TOOL_DEMO, MORVA_TOOL_EFFECTS}) {
        TempDir work;
        ToolRun run = run_tool(tool, {"--seconds", "0.2"}, work.path());
        EXPECT_EQ(run.status, 0) << tool << run.err;
        EXPECT_TRUE(entries(work.path()).empty()) << tool << " wrote " << entries(work.path()).front();

        run = run_tool(tool, {"--seconds", "0.2", "--log", "engine.log", "--screenshot", "shot.jpg"},
                       work.path());
        EXPECT_EQ(run.status, 0) << tool << run.err;
        EXPECT_NE(run.out.find("screenshot: shot.jpg"), std::string::npos) << run.out;
        EXPECT_FALSE(read_file(work.file("engine.log")).empty()) << tool;
        EXPECT_TRUE(file_exists(work.file("shot.jpg"))) << tool;
        EXPECT_EQ(entries(work.path()).size(), 2u) << tool;
    }
}

// An error the engine logs (here a GPU program it cannot read) reaches
// stderr through the log callback, without a log file.
TEST(ToolFiles, EngineErrorsReachStderr)
{
    TempDir data;
    TempDir work;
    for (const char* name : {"checker.png", "sky_px.png", "sky_nx.png", "sky_py.png", "sky_ny.png",
                             "sky_pz.png", "sky_nz.png"}) {
        std::ifstream in(std::string(MORVA_DEMO_DATA_DIR) + name, std::ios::binary);
        std::ofstream out(data.file(name), std::ios::binary);
        out << in.rdbuf();
    }
    write_file(data.file("lit_textured.glsl"), "not a program\n");
    const ToolRun run = run_tool(MORVA_TOOL_DEMO, {"--seconds", "0.1", "--data", data.path()}, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("morva-demo: GPU program demo_lit_textured - "), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("GPU program"), std::string::npos) << run.out;
    EXPECT_TRUE(entries(work.path()).empty());
}

// A missing data file is named with the path looked at.
TEST(ToolFiles, MissingDataFileIsNamed)
{
    TempDir data;
    TempDir work;
    const ToolRun run = run_tool(MORVA_TOOL_STRESS, {"--frames", "2", "--data", data.path()}, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing data file " + data.path() + "/lit_textured.glsl"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

} // namespace
