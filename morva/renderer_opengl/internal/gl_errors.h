// SPDX-License-Identifier: MIT
#pragma once

// The OpenGL error flags around calls whose failure the renderer reports
// as a result: the driver raises them instead of returning anything.
// Renderer sources only.

namespace morva {

// Clears flags left by earlier calls, so that the next gl_take_error()
// speaks only of the calls made in between.
void gl_discard_errors();

// The first error raised since the flags were last read, GL_NO_ERROR (0)
// when none was; every flag is read so that none is left for the host.
unsigned int gl_take_error();

} // namespace morva
