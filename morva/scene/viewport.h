// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

namespace morva {

// A rectangle of the render target in pixels, origin at the bottom left.
class MORVA_API Viewport {
public:
    Viewport() = default;
    Viewport(int x_, int y_, int width_, int height_) : x(x_), y(y_), width(width_), height(height_) {}
    Viewport(const Viewport& other) = default;
    Viewport& operator=(const Viewport& other) = default;
    virtual ~Viewport();

    void set(int x_, int y_, int width_, int height_);

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

} // namespace morva
