// SPDX-License-Identifier: MIT
// The splitting rule of extension lists, on the plug-in's own code.
#include "opencl_extension_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Splits the text into a fresh list, copies each entry's name out, then frees the entries with
// clear_extensions, so the returned vector holds plain strings and nothing stays allocated after
// the call.
std::vector<std::string> split(const char* text, size_t min_length)
{
    morva::OpenCLExtensionList list;
    morva::split_extensions(text, min_length, list);
    std::vector<std::string> names;
    for (const morva::OpenCLExtension* extension : list)
        names.emplace_back(extension->name);
    morva::clear_extensions(list);
    return names;
}

struct SplitCase {
    const char* text;
    std::vector<std::string> platform; // every token kept
    std::vector<std::string> device;   // tokens of 2 characters or fewer dropped
};

// Text is cut at every space; doubled spaces give an empty token, but nothing after a final space
// is kept, and empty text gives none. For example, "a  b" yields "a", "" and "b" at minimum 0, and
// nothing at minimum 3. A lone space yields one empty token.
TEST(OpenCLExtensionSplit, PlatformAndDeviceRules)
{
    const std::vector<SplitCase> cases = {
        {"cl_khr_icd1 ab cl_khr_fp64_abcde ",
         {"cl_khr_icd1", "ab", "cl_khr_fp64_abcde"},
         {"cl_khr_icd1", "cl_khr_fp64_abcde"}},
        {"cl_khr_icd1 ab cl_khr_fp64_abcde",
         {"cl_khr_icd1", "ab", "cl_khr_fp64_abcde"},
         {"cl_khr_icd1", "cl_khr_fp64_abcde"}},
        {"cl_khr_icd cl_pocl_content_size",
         {"cl_khr_icd", "cl_pocl_content_size"},
         {"cl_khr_icd", "cl_pocl_content_size"}},
        {"a  b", {"a", "", "b"}, {}},
        {"cl_x  cl_y ", {"cl_x", "", "cl_y"}, {"cl_x", "cl_y"}},
        {"cl_one ab", {"cl_one", "ab"}, {"cl_one"}},
        {"abc", {"abc"}, {"abc"}},
        {" ", {""}, {}},
        {"", {}, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // Minimum 0 keeps every token; minimum 3 drops any token shorter than three characters,
        // empty ones included.
        EXPECT_EQ(split(c.text, 0), c.platform);
        EXPECT_EQ(split(c.text, 3), c.device);
    }
}

// split_extensions appends to a list that already holds entries, and a null text adds nothing. A
// 300-character token is kept as its first 127 characters, and clear_extensions leaves the list
// empty.
TEST(OpenCLExtensionSplit, CutsLongNamesAndAppends)
{
    std::string longest(300, 'x');
    morva::OpenCLExtensionList list;
    morva::split_extensions("cl_first", 3, list);
    morva::split_extensions((longest + " cl_tail").c_str(), 3, list);
    morva::split_extensions(nullptr, 3, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0]->name, "cl_first");
    EXPECT_EQ(std::string(list[1]->name), longest.substr(0, 127));
    EXPECT_STREQ(list[2]->name, "cl_tail");
    morva::clear_extensions(list);
    EXPECT_TRUE(list.empty());
}

} // namespace
