// SPDX-License-Identifier: MIT
// The one translation unit that holds tinygltf's code (from Debian's
// libtinygltf-dev header, with nlohmann-json), hidden inside the library.
#define TINYGLTF_IMPLEMENTATION
#include <morva/loaders/internal/tiny_gltf_config.h>
