// SPDX-License-Identifier: MIT
#include <morva/shading/font_data.h>

#include <cstring>

namespace morva {

FontData::FontData() { set_face_name("Arial"); }

void FontData::set_face_name(const char* name)
{
    if (!name) {
        return;
    }
    // Zeroing the whole array first means the copy stays terminated even when strncpy stops at the
    // limit without writing a zero.
    std::memset(face_name, 0, sizeof(face_name));
    std::strncpy(face_name, name, sizeof(face_name) - 1);
}

} // namespace morva
