// SPDX-License-Identifier: MIT
// Translation tables of the engine's enumerations: values outside an
// enumeration get the documented default and one error line, however often
// they come.
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/gl_enum_map.h>
#include <morva/renderer_opengl/internal/renderer_opengl_texture_formats.h>

#include <gtest/gtest.h>

#include "support/log_capture.h"

using namespace morva;
using morva_test::LogCapture;

namespace {

// The table answers values 1 to 3 (1 gives table[0] = 10, 3 gives table[2] = 30). The values 0, 4
// and -100000 fall outside it, and each returns the fallback -1. The report is still expected to
// log only once, naming the first bad value, 0.
TEST(GlEnumMap, ValuesOutsideTheTableGetTheFallbackAndOneError)
{
    LogCapture log;
    const int table[] = {10, 20, 30};
    UnknownEnumReport unknown("TEST_ENUM");
    EXPECT_EQ(map_enum(table, 1, 0, unknown, 1), 10);
    EXPECT_EQ(map_enum(table, 3, 0, unknown, 1), 30);
    EXPECT_TRUE(log.texts().empty());

    EXPECT_EQ(map_enum(table, 0, -1, unknown, 1), -1);
    EXPECT_EQ(map_enum(table, 4, -1, unknown, 1), -1);
    EXPECT_EQ(map_enum(table, -100000, -1, unknown, 1), -1);
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.entries()[0], " <*> OpenGL renderer - unknown TEST_ENUM value 0: the default is used.");
}

// Value 42 is cast into PIXEL_FORMAT outside its members. Three rounds of transfer, renderbuffer
// and size lookups must all give RGBA8 with no pixel data and size 0, with one log line in all.
TEST(GlEnumMap, UnknownPixelFormatGivesAnEmptyRgba8Storage)
{
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        const GlPixelTransfer t = gl_load_transfer(static_cast<PIXEL_FORMAT>(42));
        EXPECT_EQ(t.internal_format, unsigned(GL_RGBA8));
        EXPECT_EQ(t.format, unsigned(GL_RGBA));
        EXPECT_EQ(t.type, unsigned(GL_UNSIGNED_BYTE));
        EXPECT_FALSE(t.has_pixels);
        EXPECT_EQ(gl_renderbuffer_format(static_cast<PIXEL_FORMAT>(42)), unsigned(GL_RGBA8));
        EXPECT_EQ(gl_transfer_pixel_size(static_cast<PIXEL_FORMAT>(42)), 0u);
    }
    EXPECT_EQ(log.count("OpenGL renderer - unknown PIXEL_FORMAT value 42: the default is used."), 1u);
}

} // namespace
