// SPDX-License-Identifier: MIT
// What every peer host shares, so that each engine is given exactly the same
// work: the command line, the box every object draws, where the objects
// stand, the camera, the shading, the clock and the memory figures. Only
// standard C++ here; each host turns these numbers into its own engine's
// calls.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace peers {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kWarmupFrames = 20;
constexpr int kFrames = 200;
constexpr float kFovY = 60.0f;
constexpr float kNear = 0.5f;
constexpr float kFar = 100.0f;
// Objects stand in a grid on this plane in front of the camera (at the
// origin, looking down -z, y up); those put out of view stand behind it.
constexpr float kGridZ = -20.0f;
constexpr float kBoxHalf = 0.08f;

// One run of a host:
//   draw N box|flat [out]   N objects; "flat" boxes have zero-area
//                           triangles; "out": three in four stand behind
//                           the camera
//   load FILE               load once, print time and peak memory
//   model FILE              draw the model lit per pixel
struct Args {
    std::string mode;
    int count = 0;
    bool flat = false;
    bool out_of_view = false;
    std::string file;
};

inline bool parse_args(int argc, char** argv, Args& a)
{
    if (argc < 2)
        return false;
    a.mode = argv[1];
    if (a.mode == "draw" && argc >= 4) {
        a.count = std::atoi(argv[2]);
        a.flat = std::strcmp(argv[3], "flat") == 0;
        a.out_of_view = argc >= 5 && std::strcmp(argv[4], "out") == 0;
        return a.count > 0;
    }
    if ((a.mode == "load" || a.mode == "model") && argc >= 3) {
        a.file = argv[2];
        return true;
    }
    return false;
}

inline int usage(const char* host)
{
    std::fprintf(stderr, "usage: %s draw N box|flat [out] | load FILE | model FILE\n", host);
    return 2;
}

// The 12-triangle box: 24 vertices (four per face, with the face's normal)
// and 36 indices, counter-clockwise seen from outside. A flat box keeps
// its normals and its index list but has every corner on the x axis, so
// that no triangle covers a pixel and only the CPU side of a draw counts.
struct BoxGeometry {
    std::vector<float> positions; // x, y, z per vertex
    std::vector<float> normals;   // x, y, z per vertex
    std::vector<unsigned short> indices;
};

inline BoxGeometry box_geometry(bool flat)
{
    BoxGeometry g;
    // Per face: normal, then two tangent axes u and v with u x v = normal.
    const float faces[6][9] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1},  {-1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 1, 0, 0, 0, 1, 1, 0, 0},
        {0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 1, 0, 0, 0, 1, 0},  {0, 0, -1, 0, 1, 0, 1, 0, 0},
    };
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& f : faces) {
        const unsigned short base = static_cast<unsigned short>(g.positions.size() / 3);
        for (const auto& c : corners) {
            for (int k = 0; k < 3; ++k) {
                float p = kBoxHalf * (f[k] + c[0] * f[3 + k] + c[1] * f[6 + k]);
                if (flat && k > 0)
                    p = 0.0f;
                g.positions.push_back(p);
                g.normals.push_back(f[k]);
            }
        }
        for (unsigned short i : {0, 1, 2, 0, 2, 3})
            g.indices.push_back(static_cast<unsigned short>(base + i));
    }
    return g;
}

// Position of object i of n. In view, the objects fill a grid that covers
// most of the frame; out of view, three in four take the same place
// mirrored behind the camera.
inline void object_position(int i, int n, bool out_of_view, float& x, float& y, float& z)
{
    const int columns = static_cast<int>(std::ceil(std::sqrt(n * 4.0 / 3.0)));
    const int rows = (n + columns - 1) / columns;
    const float half_h = -kGridZ * std::tan(kFovY * 0.5f * 3.14159265f / 180.0f) * 0.9f;
    const float half_w = half_h * kWidth / kHeight;
    x = columns > 1 ? -half_w + 2 * half_w * float(i % columns) / float(columns - 1) : 0.0f;
    y = rows > 1 ? -half_h + 2 * half_h * float(i / columns) / float(rows - 1) : 0.0f;
    z = kGridZ;
    if (out_of_view && i % 4 != 0)
        z = -kGridZ;
}

// The one light of the drawing cases: white, from above the camera's
// right shoulder, at this point of the world.
constexpr float kLightPosition[3] = {10.0f, 20.0f, 10.0f};

// Per-pixel lighting of the model case, in the GLSL 1.20 form that the
// peers' fixed-function-era interfaces feed (built-in matrices); the engine
// host has the same light model in its own program form. Lambert diffuse
// plus a Phong highlight of shininess 32, worked out in view space.
inline const char* compat_model_vertex_shader()
{
    return "#version 120\n"
           "varying vec3 v_position;\nvarying vec3 v_normal;\n"
           "void main() {\n"
           "  v_position = (gl_ModelViewMatrix * gl_Vertex).xyz;\n"
           "  v_normal = gl_NormalMatrix * gl_Normal;\n"
           "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
           "}\n";
}

inline const char* compat_model_pixel_shader()
{
    return "#version 120\n"
           "varying vec3 v_position;\nvarying vec3 v_normal;\n"
           "uniform vec3 view_light_position;\n"
           "void main() {\n"
           "  vec3 e = normalize(-v_position);\n"
           "  vec3 n = normalize(v_normal);\n"
           "  vec3 l = normalize(view_light_position - v_position);\n"
           "  float diffuse = max(dot(n, l), 0.0);\n"
           "  float h = max(dot(reflect(-l, n), e), 0.0);\n"
           "  h *= h; h *= h; h *= h; h *= h; h *= h;\n"
           "  vec3 lit = vec3(0.8) * (vec3(0.25, 0.25, 0.28) + vec3(0.85, 0.85, 0.8) * diffuse);\n"
           "  gl_FragColor = vec4(lit + vec3(h), 1.0);\n"
           "}\n";
}

// Framing of the model case, from the model's bounding box in whatever
// axes the engine's loader gave it: the camera looks along the box's
// thinnest axis (a side view, whichever way the loader turned the file)
// from 3.1 bounding radii; the light sits over its shoulder.
struct Framing {
    float center[3];
    float radius;
    float eye[3];
    float up[3];
    float light[3];
};

inline Framing frame_model(const float lo[3], const float hi[3])
{
    Framing f;
    float extent[3];
    float r2 = 0;
    for (int k = 0; k < 3; ++k) {
        f.center[k] = (lo[k] + hi[k]) / 2;
        extent[k] = hi[k] - lo[k];
        r2 += extent[k] * extent[k];
    }
    f.radius = std::max(std::sqrt(r2) / 2, 1e-4f);
    int thin = 0;
    for (int k = 1; k < 3; ++k)
        if (extent[k] < extent[thin])
            thin = k;
    // Up: the taller of the two other axes.
    const int a = (thin + 1) % 3, b = (thin + 2) % 3;
    const int up = extent[a] >= extent[b] ? a : b;
    const float d = 3.1f * f.radius;
    for (int k = 0; k < 3; ++k) {
        f.eye[k] = f.center[k] + (k == thin ? d : 0.0f);
        f.up[k] = k == up ? 1.0f : 0.0f;
        f.light[k] = f.eye[k] + (k == up ? 2 * f.radius : 0.0f);
    }
    return f;
}

constexpr float kModelFovY = 40.0f;

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline long status_kb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::atol(line.c_str() + n + 1);
    return 0;
}

// Results go to stdout as "key value" lines for the driver script.
inline void report(const char* key, double value) { std::printf("%s %.4f\n", key, value); }

// Draw cases: warm-up frames, then the timed frames; ms per frame.
template <typename Frame> double time_frames(Frame frame)
{
    for (int i = 0; i < kWarmupFrames; ++i)
        frame();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kFrames; ++i)
        frame();
    return ms_since(start) / kFrames;
}

// Model case: frames per second over the timed frames.
template <typename Frame> double model_fps(Frame frame) { return 1000.0 / time_frames(frame); }

// Load case: the process's resident memory before the load is subtracted
// from its peak after it.
struct LoadMeter {
    long base_kb = status_kb("VmRSS:");
    Clock::time_point start = Clock::now();
    void finish(bool ok) const
    {
        const double ms = ms_since(start);
        report("ok", ok ? 1 : 0);
        report("load_ms", ms);
        report("peak_mb", double(status_kb("VmHWM:") - base_kb) / 1024.0);
    }
};

} // namespace peers
