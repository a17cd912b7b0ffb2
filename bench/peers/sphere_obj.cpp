// SPDX-License-Identifier: MIT
// Writes the large OBJ of the load case: a UV sphere with positions,
// texture coordinates and normals, in quads and triangles as exporters
// write them, 2 * segments * (rings - 1) triangles (2,000,000 by default).
//   morva-peer-sphere-obj FILE [RINGS SEGMENTS]
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Takes the file name and optional ring and segment counts. It exits with 2 on a usage error and 1
// when the file cannot be opened or closed.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RINGS SEGMENTS]\n", argv[0]);
        return 2;
    }
    // Both counts are read only when both are given (argc > 3); with RINGS alone the defaults
    // stay. A non-numeric value reads as 0 through atoi and is caught below.
    const int rings = argc > 3 ? std::atoi(argv[2]) : 1001;
    const int segments = argc > 3 ? std::atoi(argv[3]) : 1000;
    if (rings < 2 || segments < 3) {
        std::fprintf(stderr, "%s: bad ring or segment count\n", argv[0]);
        return 2;
    }
    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "# UV sphere\ng sphere\n");
    // Writes (rings + 1) * (segments + 1) vertices. The seam column s == segments repeats the
    // position of s == 0 with u = 1, and each pole row repeats one point. One counter indexes v,
    // vt and vn alike.
    for (int r = 0; r <= rings; ++r) {
        const double phi = M_PI * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const double theta = 2 * M_PI * s / segments;
            const double x = std::sin(phi) * std::cos(theta), y = std::cos(phi),
                         z = std::sin(phi) * std::sin(theta);
            std::fprintf(f, "v %.6f %.6f %.6f\nvt %.6f %.6f\nvn %.6f %.6f %.6f\n", x, y, z,
                         double(s) / segments, double(r) / rings, x, y, z);
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // OBJ indices start at 1. With segments 1000 the row is 1001 long, so at r = 0, s = 0
            // we get a = 1, b = 2, c = 1002, d = 1003.
            const int a = r * row + s + 1, b = a + 1, c = a + row, d = c + 1;
            // The first ring's a and b lie on the pole, so its quad becomes the triangle a, d, c;
            // the last ring's c and d do, giving a, b, c. Counting each quad as two triangles
            // gives 2 * segments * (rings - 1), which is 2,000,000 at the defaults.
            if (r == 0)
                std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, d, d, d, c, c, c);
            else if (r == rings - 1)
                std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
            else
                std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d, d, c, c,
                             c);
        }
    }
    // Buffered writes can fail only when flushed, so a failing fclose also gives status 1.
    return std::fclose(f) == 0 ? 0 : 1;
}
