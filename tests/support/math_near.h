// SPDX-License-Identifier: MIT
#pragma once

// Near-equality of the engine's math values, with the differing part in
// the failure message.

#include <morva/math/mat4.h>
#include <morva/math/vec.h>

#include <gtest/gtest.h>

#include <cmath>

namespace morva_test {

inline ::testing::AssertionResult mat_near(const morva::mat4& a, const morva::mat4& b, float eps = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a.m[i] - b.m[i]) > eps) {
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult vec_near(const morva::vec4& a, const morva::vec4& b, float eps = 1e-5f)
{
    if (std::fabs(a.x - b.x) > eps || std::fabs(a.y - b.y) > eps || std::fabs(a.z - b.z) > eps ||
        std::fabs(a.w - b.w) > eps) {
        return ::testing::AssertionFailure()
               << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
               << ", " << b.z << ", " << b.w << ")";
    }
    return ::testing::AssertionSuccess();
}

// x, y and z only: for directions and points whatever their w.
inline ::testing::AssertionResult vec3_near(const morva::vec4& a, float x, float y, float z,
                                            float eps = 1e-4f)
{
    if (std::fabs(a.x - x) > eps || std::fabs(a.y - y) > eps || std::fabs(a.z - z) > eps) {
        return ::testing::AssertionFailure()
               << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << x << ", " << y << ", " << z << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace morva_test
