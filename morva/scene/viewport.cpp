// SPDX-License-Identifier: MIT
#include <morva/scene/viewport.h>

namespace morva {

Viewport::~Viewport() = default;

// Stored as given, with no check that width or height is positive.
void Viewport::set(int x_, int y_, int width_, int height_)
{
    x = x_;
    y = y_;
    width = width_;
    height = height_;
}

} // namespace morva
