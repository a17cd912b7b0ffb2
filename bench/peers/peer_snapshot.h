// SPDX-License-Identifier: MIT
// Checking the hosts by eye: with PEER_SNAPSHOT=FILE in the environment, a
// host draws one more frame and, before it is shown, writes the back buffer
// of the context current on the calling thread to FILE as a binary PPM and prints how many pixels
// differ from the clear colour (that of the corner), so that the framing of the engines can be
// compared.
#pragma once

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace peers {

inline bool snapshot_asked() { return std::getenv("PEER_SNAPSHOT") != nullptr; }

inline void snapshot(int width, int height)
{
    const char* path = std::getenv("PEER_SNAPSHOT");
    if (!path)
        return;
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // The corner shows the clear colour in every case's framing.
    long covered = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        covered += (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) ? 1 : 0;
    std::printf("covered_pixels %ld\n", covered);
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (int y = height - 1; y >= 0; --y)
        std::fwrite(&rgb[size_t(y) * width * 3], 1, size_t(width) * 3, f);
    std::fclose(f);
}

} // namespace peers
