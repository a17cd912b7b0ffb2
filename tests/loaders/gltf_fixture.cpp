// SPDX-License-Identifier: MIT
#include "gltf_fixture.h"

namespace morva_test {

// Turns each three bytes into four characters, six bits each from a 24-bit value. A tail of one or
// two bytes is filled out with zero bits and "=" so the length is always a multiple of four. For
// the single byte 0x4D, v is 0x4D0000, the digits are 19 and 16, and the result is "TQ==".
std::string base64(const std::string& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // The test i + 2 < size takes whole groups only; afterwards i points at the zero, one or two
    // bytes left over.
    for (; i + 2 < bytes.size(); i += 3) {
        // The cast to uint8_t comes before widening so that bytes above 127 cannot sign-extend
        // into the upper bits where char is signed.
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                           uint32_t(uint8_t(bytes[i + 2]));
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += kDigits[v >> 6 & 63];
        out += kDigits[v & 63];
    }
    // Input that is empty or a multiple of three long takes neither branch and gets no padding.
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += kDigits[v >> 6 & 63];
        out += '=';
    }
    return out;
}

// Pads the buffer with zero bytes to a multiple of four before appending, so every view starts
// 4-byte aligned: after 6 bytes the next view gets byteOffset 8. The returned index into `views`
// is also the view's glTF index.
int GltfFixture::view(const std::string& bytes, int stride)
{
    while (bin.size() % 4)
        bin += '\0';
    std::string v = "{\"buffer\":0,\"byteOffset\":" + std::to_string(bin.size()) +
                    ",\"byteLength\":" + std::to_string(bytes.size());
    // A stride of 0 leaves byteStride out, meaning tightly packed elements.
    if (stride)
        v += ",\"byteStride\":" + std::to_string(stride);
    views.push_back(v + "}");
    bin += bytes;
    return int(views.size()) - 1;
}

// A negative view writes an accessor without bufferView, whose elements glTF takes as zeros unless
// sparse members in `extra` replace some. Returns the new accessor's index.
int GltfFixture::accessor(int view, int component_type, uint64_t count, const char* type,
                          const std::string& extra)
{
    std::string a = "{";
    if (view >= 0)
        a += "\"bufferView\":" + std::to_string(view) + ",";
    a += "\"componentType\":" + std::to_string(component_type) + ",\"count\":" + std::to_string(count) +
         ",\"type\":\"" + type + "\"" + extra + "}";
    accessors.push_back(a);
    return int(accessors.size()) - 1;
}

int GltfFixture::floats(const std::vector<float>& values, const char* type)
{
    // Components per element come from `type`: VEC2, VEC3 and VEC4 give 2, 3 and 4, anything else
    // 1. Nine floats as VEC3 therefore give count 3.
    const size_t per = std::string(type) == "VEC2"   ? 2
                       : std::string(type) == "VEC3" ? 3
                       : std::string(type) == "VEC4" ? 4
                                                     : 1;
    return accessor(view(raw_bytes(values)), 5126, values.size() / per, type);
}

// Buffers, views and accessors are written only when they have entries. `rest` goes in just before
// the closing brace, so it must begin with a comma.
std::string GltfFixture::json(const std::string& rest, const std::string& buffer_uri) const
{
    std::string j = "{\"asset\":{\"version\":\"2.0\"}";
    if (!bin.empty()) {
        const std::string uri =
            buffer_uri.empty() ? "data:application/octet-stream;base64," + base64(bin) : buffer_uri;
        j += ",\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) + ",\"uri\":\"" + uri + "\"}]";
    }
    // Joins already-built JSON objects, comma-separated, into one array.
    auto list = [](const std::vector<std::string>& items) {
        std::string s;
        for (size_t i = 0; i < items.size(); ++i)
            s += (i ? "," : "") + items[i];
        return "[" + s + "]";
    };
    if (!views.empty())
        j += ",\"bufferViews\":" + list(views);
    if (!accessors.empty())
        j += ",\"accessors\":" + list(accessors);
    return j + rest + "}";
}

std::string one_primitive(const GltfFixture& f, const std::string& primitive, const std::string& more)
{
    // Wraps the primitive in mesh 0 on node 0 in scene 0, and makes scene 0 the default; `more`
    // follows as further top-level members.
    return f.json(",\"meshes\":[{\"name\":\"m\",\"primitives\":[" + primitive +
                  "]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}],\"scene\":0" + more);
}

} // namespace morva_test
