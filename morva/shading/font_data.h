// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

namespace morva {

// What the renderer reads to draw a font's fixed-function bitmap text: the
// face name and size, and the viewport the text is placed in (pixels from
// its top-left corner).
class MORVA_API FontData {
public:
    static constexpr int kFaceNameSize = 128;

    FontData();
    FontData(const FontData&) = delete;
    FontData& operator=(const FontData&) = delete;

    // Keeps at most kFaceNameSize - 1 characters; null is ignored.
    void set_face_name(const char* name);
    const char* get_face_name() const { return face_name; }

    char face_name[kFaceNameSize] = {};
    int size = 14;
    int viewport_x = 0;
    int viewport_y = 0;
    int viewport_width = 0;
    int viewport_height = 0;
    int renderer_id = 0;
};

} // namespace morva
