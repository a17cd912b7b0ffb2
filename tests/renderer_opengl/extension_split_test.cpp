// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/gl_features.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds the input text, the cap on each name's length, and the names expected in order.
struct SplitCase {
    const char* text;
    size_t max_length;
    std::vector<std::string> names;
};

// gtest prints the parameter with this function when a case fails. A null text prints as (null).
void PrintTo(const SplitCase& c, std::ostream* out) { *out << '"' << (c.text ? c.text : "(null)") << '"'; }

class ExtensionSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ExtensionSplitTest, Splits)
{
    std::vector<std::string> names;
    // The names vector starts empty, so whatever it holds afterwards came from this one call.
    morva::split_extension_string(GetParam().text, GetParam().max_length, names);
    EXPECT_EQ(names, GetParam().names);
}

// 200 characters is longer than the 127 cap, so the expected result is the same run cut to 127
// characters.
const std::string kLong(200, 'x');

// Leading, trailing and repeated spaces yield no empty names, and an empty, blank or null text
// yields none at all. In the last case, GL_ABCDEF is cut to its first 4 characters, the rest of
// that word is dropped, and GL_X is still found. Cases are named by their index.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionSplitTest,
    ::testing::Values(SplitCase{"GL_A GL_B ", 127, {"GL_A", "GL_B"}},
                      // A final name without a trailing space is kept.
                      SplitCase{"GL_A GL_B", 127, {"GL_A", "GL_B"}}, SplitCase{"GL_ONLY", 127, {"GL_ONLY"}},
                      SplitCase{"  GL_A   GL_B  ", 127, {"GL_A", "GL_B"}}, SplitCase{"", 127, {}},
                      SplitCase{" ", 127, {}}, SplitCase{nullptr, 127, {}},
                      SplitCase{kLong.c_str(), 127, {std::string(127, 'x')}},
                      SplitCase{"GL_ABCDEF GL_X", 4, {"GL_A", "GL_X"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return "case" + std::to_string(info.index); });

} // namespace
