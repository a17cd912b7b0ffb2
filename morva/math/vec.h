// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace morva {

// Every angle the engine takes is in degrees; the conversions are single-precision
// constants so that all subsystems round the same way.
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float DEG_TO_RAD_HALF = 0.008726646f;

struct MORVA_API vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr vec2() = default;
    constexpr vec2(float x_, float y_) : x(x_), y(y_) {}

    void _construct() { *this = vec2(); }
    void set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }
};

struct MORVA_API vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr vec3() = default;
    constexpr vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void _construct() { *this = vec3(); }
    void set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }

    vec3 operator+(const vec3& o) const { return vec3(x + o.x, y + o.y, z + o.z); }
    // Non-const so that it does not compete with the free operator- for a non-const left operand.
    vec3 operator-(const vec3& o) { return vec3(x - o.x, y - o.y, z - o.z); }
    vec3& operator+=(const vec3& o);
    vec3& operator*=(float s);

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    vec3& normalize();
    vec3 cross(const vec3& o) const { return vec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    // Bounds included: a component exactly eps away still counts as equal.
    bool is_equal(const vec3& other, float eps) const;
};

inline vec3 operator-(const vec3& a, const vec3& b) { return vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline vec3 operator*(const vec3& v, float s) { return vec3(v.x * s, v.y * s, v.z * s); }

// A point or direction in homogeneous form. The w component does not follow one rule:
// each operation states what it does with it. In particular the member operator+ sums
// the w's while the free operator+ sets w to 1; a non-const left operand picks the
// member, a const one the free function.
struct MORVA_API vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static const vec4 ZERO;
    static const vec4 ONE;
    static const vec4 UNIT_X_AXIS;
    static const vec4 UNIT_Y_AXIS;
    static const vec4 UNIT_Z_AXIS;

    constexpr vec4() = default;
    constexpr vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr vec4(const vec3& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}

    void _construct() { *this = vec4(); }
    void set(float x_, float y_, float z_, float w_) { *this = vec4(x_, y_, z_, w_); }
    void set(const vec4* v);
    vec4& operator=(const vec3& v);
    vec4& operator=(const vec2& v);
    vec3 get_vec3() const { return vec3(x, y, z); }

    bool operator==(const vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    vec4 operator-() const { return vec4(-x, -y, -z, 1.0f); }

    float dot(const vec4& o) const { return x * o.x + y * o.y + z * o.z; }
    vec4 cross(const vec4& o) const
    {
        return vec4(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x, 1.0f);
    }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    vec4& normalize();
    void make_vec(const vec4& a, const vec4& b);

    // Non-const on purpose, see the type comment.
    vec4 operator+(const vec4& o) { return vec4(x + o.x, y + o.y, z + o.z, w + o.w); }
    vec4 operator-(const vec4& o) { return vec4(x - o.x, y - o.y, z - o.z, w - o.w); }
    vec4 operator*(const vec4& o) const { return vec4(x * o.x, y * o.y, z * o.z, w * o.w); }
    vec4& operator+=(const vec4& o);
    vec4& operator*=(float s);

    void clamp(float lo, float hi);
    void rotate_y(float degrees);
    void rotate_z(float degrees);
};

inline constexpr vec4 vec4::ZERO{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr vec4 vec4::ONE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr vec4 vec4::UNIT_X_AXIS{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr vec4 vec4::UNIT_Y_AXIS{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr vec4 vec4::UNIT_Z_AXIS{0.0f, 0.0f, 1.0f, 1.0f};

namespace detail {
// Four floats in one SSE register (GCC and Clang): lets normalize do its three divisions
// as a single vector division, which plain scalar code does not get compiled into.
typedef float float4_lanes __attribute__((vector_size(16)));
} // namespace detail

inline vec4& vec4::normalize()
{
    const float len = length();
    if (len == 0.0f) {
        x = y = z = 0.0f;
        return *this;
    }
    detail::float4_lanes v;
    std::memcpy(&v, this, sizeof(v));
    const float keep_w = w;
    // The fourth lane divides len by itself: nothing can overflow there, and w is put back.
    v[3] = len;
    const detail::float4_lanes divisor = {len, len, len, len};
    v /= divisor;
    std::memcpy(this, &v, sizeof(v));
    w = keep_w;
    return *this;
}

inline vec4 operator-(const vec4& a, const vec4& b)
{
    return vec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline vec4 operator+(const vec4& a, const vec4& b) { return vec4(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f); }
inline vec4 operator*(const vec4& v, float s) { return vec4(v.x * s, v.y * s, v.z * s, 1.0f); }

// Pixel records. The default alpha byte is 1, not 255.
struct MORVA_API vec4u8 {
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t z = 0;
    uint8_t w = 1;

    constexpr vec4u8() = default;
    constexpr vec4u8(uint8_t a, uint8_t b, uint8_t c, uint8_t d) : x(a), y(b), z(c), w(d) {}

    bool operator!=(const vec4u8& o) const { return x != o.x || y != o.y || z != o.z || w != o.w; }
};

struct MORVA_API vec3u8 {
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t z = 0;

    constexpr vec3u8() = default;
    constexpr vec3u8(uint8_t a, uint8_t b, uint8_t c) : x(a), y(b), z(c) {}
};

struct MORVA_API vec4d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;

    constexpr vec4d() = default;
    constexpr vec4d(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}
};

struct MORVA_API vec4i {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t w = 1;

    constexpr vec4i() = default;
    constexpr vec4i(int32_t x_, int32_t y_, int32_t z_, int32_t w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// These types are copied straight into GPU buffers and uniform arrays.
static_assert(sizeof(vec2) == 8, "vec2 must be two packed floats");
static_assert(sizeof(vec3) == 12, "vec3 must be three packed floats");
static_assert(sizeof(vec4) == 16, "vec4 must be four packed floats");
static_assert(sizeof(vec4u8) == 4, "vec4u8 must be four packed bytes");
static_assert(sizeof(vec3u8) == 3, "vec3u8 must be three packed bytes");
static_assert(sizeof(vec4d) == 32, "vec4d must be four packed doubles");
static_assert(sizeof(vec4i) == 16, "vec4i must be four packed ints");

} // namespace morva
