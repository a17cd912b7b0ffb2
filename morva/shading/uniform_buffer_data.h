// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <cstddef>

namespace morva {

// The uniform block of one GPU program as the renderer sees it. The
// renderer fills the buffer id, block size and index, the bound flag and
// the mapped pointer; the program sets the block name and binding point.
class MORVA_API UniformBufferData {
public:
    static constexpr int kNameSize = 64;

    UniformBufferData();
    UniformBufferData(const UniformBufferData&) = delete;
    UniformBufferData& operator=(const UniformBufferData&) = delete;

    // Keeps at most kNameSize - 1 characters; a null name clears it.
    void set_block_name(const char* name);
    const char* get_block_name() const { return block_name; }

    unsigned int buffer_id = 0;
    unsigned int binding_point = 0;
    int block_size = 0;
    unsigned int block_index = 0;
    char block_name[kNameSize] = {};
    // Set by a bind, cleared by an unbind or kill: a note for the host. The
    // renderer decides what to bind from the driver's bindings, which other
    // buffers move too.
    bool bound = false;
    void* mapped = nullptr;
    // Bytes reachable through `mapped`: the block for a whole-buffer map,
    // the length asked for by a range map.
    size_t mapped_size = 0;
};

} // namespace morva
