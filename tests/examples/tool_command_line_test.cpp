// SPDX-License-Identifier: MIT
// The command line every morva-* tool shares: --help and --version on
// stdout with status 0, a refused argument named on stderr with status 2,
// numbers read strictly. None of these runs needs a display.
#include "support/temp_dir.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace morva_test;

namespace {

// Which captured stream a case checks; the test also requires the other stream to be completely
// empty.
enum Stream { OUT, ERR };

// One run of one tool: its arguments, the exit status expected, and a substring that must appear
// in the chosen stream.
struct Case {
    const char* tool;
    std::vector<std::string> args;
    int status;
    Stream stream;        // where the answer goes; the other stream stays empty
    const char* contains; // in that stream
};

// GoogleTest prints parameter values with this, so a failing case reads as its command line, e.g.
// "morva-stress --frames abc".
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    os << c.tool;
    for (const std::string& a : c.args)
        os << ' ' << a;
    return os;
}

// Each tool here gets the four shared cases and the help check; tool_path must know every name
// listed.
const char* const kTools[] = {"morva-info", "morva-demo", "morva-view", "morva-stress", "morva-effects"};

// Maps a tool name to the path the build supplies through a macro; an unknown name gives "", which
// run_tool cannot execute, so its child exits 127.
std::string tool_path(const std::string& name)
{
    for (const auto& t :
         {std::make_pair("morva-info", MORVA_TOOL_INFO), std::make_pair("morva-demo", MORVA_TOOL_DEMO),
          std::make_pair("morva-view", MORVA_TOOL_VIEW), std::make_pair("morva-stress", MORVA_TOOL_STRESS),
          std::make_pair("morva-effects", MORVA_TOOL_EFFECTS)}) {
        if (name == t.first)
            return t.second;
    }
    return "";
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    // Four cases per tool: with five tools that is twenty cases before the tool-specific ones
    // below.
    for (const char* tool : kTools) {
        all.push_back({tool,
                       {"--help"},
                       0,
                       OUT,
                       "exit status: 0 success, 1 the check failed or the input was bad, 2 usage"});
        // The literal is joined with MORVA_VERSION at compile time, so the version line must end
        // with "(morva " plus that version, ")" and a newline.
        all.push_back({tool, {"--version"}, 0, OUT, "(morva " MORVA_VERSION ")\n"});
        all.push_back({tool, {"--no-such-option"}, 2, ERR, "--no-such-option"});
        // --log as the last argument has no value after it; the tool must name the gap instead of
        // running.
        all.push_back({tool, {"--log"}, 2, ERR, "--log needs a value"});
    }
    // Numbers: the whole text must be the value, inside its range.
    all.push_back({"morva-stress", {"--frames", "abc"}, 2, ERR, "--frames: 'abc'"});
    // Trailing junk and a leading space are both refused: the whole text must parse, not just a
    // numeric prefix.
    all.push_back({"morva-stress", {"--frames", "10x"}, 2, ERR, "--frames: '10x'"});
    all.push_back({"morva-stress", {"--frames", " 10"}, 2, ERR, "--frames: ' 10'"});
    all.push_back({"morva-stress", {"--size", "160x120junk"}, 2, ERR, "--size: '160x120junk'"});
    // --size takes WIDTHxHEIGHT; a lone width is refused.
    all.push_back({"morva-stress", {"--size", "160"}, 2, ERR, "--size: '160'"});
    all.push_back({"morva-stress", {"--spheres", "10x"}, 2, ERR, "--spheres: '10x'"});
    // A value too large for the count; only the option name is required in the message.
    all.push_back({"morva-stress", {"--spheres", "99999999999999999999"}, 2, ERR, "--spheres"});
    all.push_back({"morva-stress", {"--seconds", "nan"}, 2, ERR, "--seconds: 'nan'"});
    // A hex form is refused even though C's strtod would read it as 16.
    all.push_back({"morva-stress", {"--seconds", "0x10"}, 2, ERR, "--seconds: '0x10'"});
    // A time limit and a frame count cannot be given together.
    all.push_back({"morva-stress", {"--seconds", "2", "--frames", "3"}, 2, ERR, "exclude each other"});
    all.push_back({"morva-demo", {"--seconds", "abc"}, 2, ERR, "--seconds: 'abc'"});
    all.push_back({"morva-demo", {"--still", "1s"}, 2, ERR, "--still: '1s'"});
    all.push_back({"morva-effects", {"--seconds", "1.5s"}, 2, ERR, "--seconds: '1.5s'"});
    all.push_back({"morva-effects", {"--seconds", "-1"}, 2, ERR, "--seconds: '-1'"});
    all.push_back({"morva-view", {"model.obj", "--frames", "3x"}, 2, ERR, "--frames: '3x'"});
    all.push_back({"morva-view", {"model.obj", "--size", "160x120junk"}, 2, ERR, "--size: '160x120junk'"});
    all.push_back({"morva-view", {"model.obj", "--distance", "2.6.1"}, 2, ERR, "--distance: '2.6.1'"});
    // A well-formed number that is still not one of the accepted values.
    all.push_back({"morva-view", {"model.obj", "--msaa", "3"}, 2, ERR, "--msaa: '3'"});
    // morva-view needs exactly one model: none is refused here, two on the next line.
    all.push_back({"morva-view", {}, 2, ERR, "missing MODEL"});
    all.push_back({"morva-view", {"a.obj", "b.obj"}, 2, ERR, "unexpected argument: b.obj"});
    all.push_back({"morva-info", {"extra"}, 2, ERR, "unexpected argument: extra"});
    return all;
}

class ToolCommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(ToolCommandLine, AnswersOnTheRightStreamWithItsStatus)
{
    const Case& c = GetParam();
    TempDir work;
    // Each case runs in a fresh working directory, so files one run leaves cannot affect another.
    const ToolRun run = run_tool(tool_path(c.tool), c.args, work.path());
    EXPECT_EQ(run.status, c.status) << "stdout:\n" << run.out << "stderr:\n" << run.err;
    const std::string& answer = c.stream == OUT ? run.out : run.err;
    const std::string& other = c.stream == OUT ? run.err : run.out;
    EXPECT_NE(answer.find(c.contains), std::string::npos) << "expected \"" << c.contains << "\" in:\n"
                                                          << answer;
    // E.g. --help must print nothing on stderr, and a refused argument nothing on stdout.
    EXPECT_EQ(other, "");
}

// cases() is called once at registration; each entry becomes its own test, named after EveryTool.
INSTANTIATE_TEST_SUITE_P(EveryTool, ToolCommandLine, ::testing::ValuesIn(cases()));

// --help lists every option it takes with its default, --help and
// --version included.
TEST(ToolHelp, ListsEveryOptionWithItsDefault)
{
    TempDir work;
    for (const char* tool : kTools) {
        const ToolRun run = run_tool(tool_path(tool), {"--help"}, work.path());
        ASSERT_EQ(run.status, 0) << tool;
        // rfind with position 0 is a prefix test: the help must start with "usage: " followed by
        // the tool name and a space.
        EXPECT_EQ(run.out.rfind(std::string("usage: ") + tool + " ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("--help"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
        int options = 0;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            // Only lines starting with two spaces and "--" are option lines; --help and --version
            // are skipped because they take no default.
            if (line.rfind("  --", 0) != 0 || line.rfind("  --help", 0) == 0 ||
                line.rfind("  --version", 0) == 0)
                continue;
            ++options;
            EXPECT_NE(line.find("(default: "), std::string::npos) << tool << ": " << line;
        }
        // At least two other options, so a help listing only --help and --version fails.
        EXPECT_GE(options, 2) << tool << " lists too few options:\n" << run.out;
    }
}

} // namespace
