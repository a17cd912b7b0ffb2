// SPDX-License-Identifier: MIT
#pragma once

#include <morva/loaders/internal/tiny_gltf_config.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morva {

// True for the bytes of a binary glTF (its magic) or of glTF JSON text (an
// object that names its "asset"), whatever the file is called.
bool looks_like_gltf(const void* data, size_t size);
// Whether the first bytes of a file could begin a glTF file: the binary
// magic, or a JSON object after an optional byte-order mark and spaces.
bool starts_like_gltf(const void* data, size_t size);

// How deep the arrays and objects of JSON text nest (strings skipped). The
// JSON reader and the conversion of "extras" recurse once per level.
size_t json_nesting_depth(const char* text, size_t size);

struct __attribute__((visibility("hidden"))) GltfReadResult {
    tinygltf::Model document;
    // Bytes of the file itself plus those of every external file read.
    uint64_t input_bytes = 0;
    std::string error;
    // When the reader fails: the extensions the file says it requires, read
    // apart (a file compressed with an extension is refused by the reader
    // before its list could be looked at).
    std::vector<std::string> required_extensions;
};

// Writes one line about the load (the reader's refusals of external files).
using GltfNote = std::function<void(const std::string& line)>;

// Parses a .gltf or .glb held in memory. External files (buffers and
// images) are read only from under `base_dir`, a directory that exists;
// with an empty `base_dir` none are read. Images are not decoded here:
// each image read from a URI keeps its encoded bytes in `image`, and an
// image stored in a buffer view keeps nothing (the caller reads the view
// once it has checked it). False with `result.error` set when the file
// cannot be used.
bool read_gltf_document(const void* data, size_t size, const std::string& base_dir, const GltfNote& note,
                        GltfReadResult& result);

} // namespace morva
