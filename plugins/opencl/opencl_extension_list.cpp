// SPDX-License-Identifier: MIT
#include "opencl_extension_list.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace morva {

namespace {

// Drops tokens shorter than `min_length`; with 0 even the empty token between two adjacent spaces
// becomes an empty name.
void append_token(const char* begin, size_t length, size_t min_length, OpenCLExtensionList& out)
{
    if (length < min_length)
        return;
    auto extension = std::make_unique<OpenCLExtension>();
    memset(extension->name, 0, sizeof(extension->name));
    memcpy(extension->name, begin, std::min(length, sizeof(extension->name) - 1));
    // If the reserve throws, the unique_ptr still owns the new object and frees it; once room is
    // reserved, push_back cannot throw, so release hands ownership over without a leak.
    out.reserve(out.size() + 1);
    out.push_back(extension.release());
}

} // namespace

void split_extensions(const char* text, size_t min_length, OpenCLExtensionList& out)
{
    if (!text)
        return;
    const char* token = text;
    // Each space ends a token. Text after the last space is handled below: "a b" gives "a" here
    // and "b" after the loop, while "a b " leaves nothing after it.
    for (const char* c = text; *c; ++c) {
        if (*c != ' ')
            continue;
        append_token(token, static_cast<size_t>(c - token), min_length, out);
        token = c + 1;
    }
    size_t rest = strlen(token);
    if (rest > 0)
        append_token(token, rest, min_length, out);
}

void clear_extensions(OpenCLExtensionList& list)
{
    // The list owns its pointers, so each one is deleted before the vector is emptied.
    for (OpenCLExtension* extension : list)
        delete extension;
    list.clear();
}

} // namespace morva
