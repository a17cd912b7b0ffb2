// SPDX-License-Identifier: MIT
#pragma once

// Turns a driver's compile or link log into a report a shader author can act
// on: the lines the driver complains about, quoted from the source with their
// numbers. No OpenGL here, so the text handling can be tried on any log.

#include <cstddef>
#include <string>
#include <vector>

namespace morva {

// Line numbers (1-based, ascending, no repeats) that the log names in error
// entries. Understood forms: "0:12(5): error: ..." (Mesa),
// "ERROR: 0:12: ..." and "0(12) : error ...". At most max_lines are kept.
std::vector<int> shader_log_error_lines(const char* log, size_t max_lines = 8);

// Each named line with one line before and after it, numbered, the named
// line marked with '>'. Lines past the source are ignored; overly long lines
// are cut. Empty when nothing could be quoted.
std::string shader_source_excerpt(const char* source, size_t length, const std::vector<int>& lines);

// The stage a link log blames ("vertex shader", "fragment shader" ...), as a
// GPU_SHADER_TYPE value, or -1 when it names none or several.
int link_log_stage(const char* log);

} // namespace morva
