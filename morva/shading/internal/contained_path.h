// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace morva {

// A file name taken from a file (a model's texture, a font's page image),
// made safe to look up inside a directory: '\' separators become '/', and a
// name that is absolute (also "C:..."), or climbs out with "..", is cut to
// its last component. Empty when nothing usable is left. Files written on
// another machine often name their images by the author's absolute path;
// their base name is what is found beside the file.
std::string contained_file_name(const std::string& name);

// `dir` followed by `name` ("" or a directory ending in '/' as given). When
// no file has exactly that name, each component of `name` is matched
// without regard to case inside the directory it must be in, as files
// made on case-blind systems name "CWALL02.JPG" what is stored as
// "CWALL02.jpg". The exact path when nothing matches.
std::string path_ignoring_case(const std::string& dir, const std::string& name);

} // namespace morva
