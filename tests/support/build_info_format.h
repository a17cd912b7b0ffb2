// SPDX-License-Identifier: MIT
#pragma once

#include <regex>
#include <string>

namespace morva_test {

// A component's build information: its compiler's date and time, in the
// compiler's own form. Only the form is checked: the component and the test
// may well be compiled on different days (a build across midnight, or an
// object taken from a compiler cache).
inline bool is_build_info(const std::string& info)
{
    static const std::regex form(R"(BUILD_DATE: \[[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}\] - )"
                                 R"(BUILD_TIME: \[[0-9]{2}:[0-9]{2}:[0-9]{2}\])");
    return std::regex_match(info, form);
}

} // namespace morva_test
