// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace morva_test {

// Number of lines of /proc/self/maps whose path contains `needle`:
// non-zero while a shared object is mapped into the process.
int count_mappings(const std::string& needle);

// Number of open file descriptors of this process.
int count_open_fds();

} // namespace morva_test
