// SPDX-License-Identifier: MIT
// morva_image_check <image> <min-percent>: exits 0 when at least the given
// share of the image's pixels stands out from the colour of its top-left
// corner, taken as the background; 1 otherwise or when it does not load.
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: morva_image_check <image> <min-percent>\n");
        return 2;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* p = stbi_load(argv[1], &w, &h, &n, 3);
    if (!p || w <= 0 || h <= 0) {
        fprintf(stderr, "morva_image_check: cannot read %s\n", argv[1]);
        stbi_image_free(p);
        return 1;
    }
    const long total = static_cast<long>(w) * h;
    long differing = 0;
    for (long i = 0; i < total; ++i) {
        const unsigned char* px = p + i * 3;
        for (int c = 0; c < 3; ++c) {
            // JPEG noise stays well below this step.
            if (std::abs(px[c] - p[c]) > 40) {
                ++differing;
                break;
            }
        }
    }
    stbi_image_free(p);
    const double percent = 100.0 * static_cast<double>(differing) / static_cast<double>(total);
    printf("%s: %dx%d, %.1f%% of the pixels differ from the background\n", argv[1], w, h, percent);
    return percent >= atof(argv[2]) ? 0 : 1;
}
