// SPDX-License-Identifier: MIT
#pragma once

// tinygltf as the engine uses it: images are never decoded by it (the
// engine's codecs do that) and its symbols stay inside the engine library.
// Debian's libtinygltf is not linked: other libraries a host may load carry
// their own, different builds of tinygltf under the same symbol names
// (libdraco, which assimp pulls in, for one), and the dynamic linker would
// bind the engine's calls to whichever came first.
#ifndef TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE
#endif
#ifndef TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#endif

// What tinygltf includes, included first so that only its own
// declarations fall under the hidden visibility below.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#ifdef TINYGLTF_IMPLEMENTATION
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <wordexp.h>
#endif

#pragma GCC visibility push(hidden)
#include <tiny_gltf.h>
#pragma GCC visibility pop
