// SPDX-License-Identifier: MIT
#pragma once

// What the morva-* tools share besides their command line: the engine's
// start with its errors on stderr, and the folders of their data and of
// the plug-ins, found from the program's own location so that an
// installed tree works wherever it is moved.

#include <string>

namespace tool {

// Starts the engine. Its errors and warnings go to stderr as
// "<program>: <text>"; the whole log goes to `log_file` when one is given,
// and no file is written otherwise.
bool start_engine(const char* program, const std::string& log_file);
void stop_engine(const char* program);

// The folder holding the running program (no trailing slash).
std::string executable_dir();
// share/morva/<what>/ beside the program's bin/ folder, with a trailing slash.
std::string data_dir(const char* what);
// The folder of the engine's run-time plug-ins (lib/morva/), trailing slash.
std::string plugin_dir();
// Adds plugin_dir() to the engine's plug-in search path.
void add_plugin_dir();

// A JSON string body for `text`.
std::string json_escaped(const char* text);

} // namespace tool
