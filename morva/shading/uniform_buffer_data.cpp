// SPDX-License-Identifier: MIT
#include <morva/shading/uniform_buffer_data.h>

#include <cstring>

namespace morva {

UniformBufferData::UniformBufferData() = default;

void UniformBufferData::set_block_name(const char* name)
{
    // Zeroing first keeps the name terminated: strncpy copies at most 63 bytes, so the last byte
    // stays zero.
    std::memset(block_name, 0, sizeof(block_name));
    if (!name) {
        return;
    }
    std::strncpy(block_name, name, sizeof(block_name) - 1);
}

} // namespace morva
