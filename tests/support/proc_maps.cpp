// SPDX-License-Identifier: MIT
#include "support/proc_maps.h"

#include <dirent.h>

#include <fstream>

namespace morva_test {

int count_mappings(const std::string& needle)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int n = 0;
    // Matches anywhere in the line, not only in the path column.
    while (std::getline(maps, line))
        if (line.find(needle) != std::string::npos)
            ++n;
    return n;
}

int count_open_fds()
{
    DIR* d = opendir("/proc/self/fd");
    // -1 means the fd directory could not be opened.
    if (!d)
        return -1;
    int n = 0;
    // Skips "." and ".." and any other name starting with a dot.
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            ++n;
    closedir(d);
    return n - 1; // the directory stream itself
}

} // namespace morva_test
