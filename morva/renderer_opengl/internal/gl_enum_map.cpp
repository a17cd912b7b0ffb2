// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/gl_enum_map.h>

#include <morva/core/internal/log_line.h>

namespace morva {

void UnknownEnumReport::report(long value)
{
    // exchange returns the old value atomically. The first call, on any thread, sees false and
    // logs; every later call sees true and returns silently.
    if (m_reported.exchange(true))
        return;
    log_line(LOG_LEVEL_ERROR, "OpenGL renderer", "unknown %s value %ld: the default is used.", m_name, value);
}

} // namespace morva
