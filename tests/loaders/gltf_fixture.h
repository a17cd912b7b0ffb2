// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace morva_test {

std::string base64(const std::string& bytes);

template <class T> std::string raw_bytes(const std::vector<T>& values)
{
    std::string out(values.size() * sizeof(T), '\0');
    if (!values.empty())
        std::memcpy(&out[0], values.data(), out.size());
    return out;
}

// A small glTF document written by a test: one buffer, views and accessors
// added in order, and the rest of the JSON given as text.
struct GltfFixture {
    std::string bin;
    std::vector<std::string> views;
    std::vector<std::string> accessors;

    // A view over `bytes` (appended to the buffer, 4-byte aligned).
    int view(const std::string& bytes, int stride = 0);
    // An accessor; `extra` is more JSON members, starting with a comma.
    int accessor(int view, int component_type, uint64_t count, const char* type,
                 const std::string& extra = "");
    int floats(const std::vector<float>& values, const char* type);

    // The document. `buffer_uri` empty: the buffer as a data URI. `rest`
    // holds the meshes, nodes, scenes and anything else, members starting
    // with a comma.
    std::string json(const std::string& rest, const std::string& buffer_uri = "") const;
};

// A document with one mesh of one primitive (`primitive` is its JSON) on
// one node at the origin.
std::string one_primitive(const GltfFixture& f, const std::string& primitive, const std::string& more = "");

} // namespace morva_test
