// SPDX-License-Identifier: MIT
// Runs with MESA_GL_VERSION_OVERRIDE set (2.1 or 3.1), so the driver's
// first context reports that version: 2.1 keeps the legacy context, 3.1
// takes an attribute-created context without a profile.
#include "support/gl_fixture.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace morva;
using namespace morva_test;

namespace {

struct Version {
    int major = 0;
    int minor = 0;
};

Version overridden_version()
{
    Version v;
    const char* text = getenv("MESA_GL_VERSION_OVERRIDE");
    if (text)
        sscanf(text, "%d.%d", &v.major, &v.minor);
    return v;
}

TEST_F(GlTest, OlderDriverVersionsGiveAWorkingContextOfThatVersion)
{
    const Version expected = overridden_version();
    ASSERT_GT(expected.major, 0) << "run with MESA_GL_VERSION_OVERRIDE";
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    int major = 0;
    int minor = 0;
    EXPECT_EQ(window()->get_opengl_version(&major, &minor), 1);
    EXPECT_EQ(major, expected.major) << version;
    EXPECT_EQ(minor, expected.minor) << version;
    EXPECT_EQ(window()->get_api_3d(), expected.major);
    EXPECT_EQ(window()->is_opengl_version_supported(expected.major, expected.minor), 1);
    EXPECT_EQ(window()->is_opengl_version_supported(4, 0), 0);

    // The renderer reads the same version, from the string for 2.x.
    EXPECT_EQ(renderer()->get_opengl_version(&major, &minor), 1);
    EXPECT_EQ(major, expected.major);
    EXPECT_EQ(minor, expected.minor);
    EXPECT_EQ(renderer()->get_api_version_major(), expected.major);
    EXPECT_EQ(renderer()->get_api_version_minor(), expected.minor);

    // Extensions come from the single string on 2.1, one by one on 3.1.
    ASSERT_EQ(window()->build_opengl_extensions_list(), 1);
    EXPECT_GT(window()->get_num_GL_extensions(), 10u);
    EXPECT_EQ(window()->check_opengl_extension("GL_ARB_multitexture"), 1);

    renderer()->clear_color_buffer(0.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(pixel_near(read_pixel(7, 7), {0, 255, 255, 255}, 1));
    EXPECT_EQ(renderer()->get_opengl_error(), 0);
}

} // namespace
