// SPDX-License-Identifier: MIT
// Artifact scan: the cost of comparing a 1920 x 1080 frame with the
// reference, every pixel and every other pixel, against the cost of reading
// that frame back from the GPU, which every scan needs first. The goal is a
// comparison that costs no more than a tenth of the read-back. The frame is
// drawn into a render target, so the window's size does not matter.
#include <morva/morva.h>

#include "bench_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace morva;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRounds = 30;

using Clock = std::chrono::steady_clock;

template <class F> double median_ms(F f)
{
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        const Clock::time_point start = Clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Something other than one flat colour, so that the pixels are not all alike.
void draw_frame(Renderer* renderer, RenderTarget* target)
{
    target->activate();
    renderer->set_viewport(0, 0, kWidth, kHeight);
    renderer->clear_color_buffer(0.1f, 0.2f, 0.3f, 1.0f);
    renderer->set_scissor_state(true);
    for (int i = 0; i < 16; ++i) {
        renderer->set_scissor(i * 97, i * 53, 300, 200);
        renderer->clear_color_buffer(float(i) / 16.0f, 1.0f - float(i) / 16.0f, 0.5f, 1.0f);
    }
    renderer->set_scissor_state(false);
    target->deactivate();
    renderer->finish_pipeline();
}

} // namespace

int main()
{
    BenchWindow bench_window("artifact scan bench", 64, 64);
    Renderer* renderer = bench_window.renderer();
    if (!renderer)
        return 1;
    RenderTarget* target = renderer->create_render_target();
    if (!target || !target->create_target(kWidth, kHeight, PIXEL_FORMAT_RGBA_U8, false, false, true, 0)) {
        fprintf(stderr, "artifact scan bench: no %dx%d render target\n", kWidth, kHeight);
        return 1;
    }
    draw_frame(renderer, target);

    ArtifactScanner* scanner = new ArtifactScanner();
    scanner->add_ref();
    scanner->set_render_target(target);
    scanner->run(renderer, false); // takes the reference
    Texture* frame = TextureMgr::get()->create_texture();

    const double read_back = median_ms([&] { frame->update_pixmap_rgba_u8_from_render_target(target, 0); });
    int found = 0;
    const double full = median_ms([&] { found += scanner->find_artifacts(frame, false); });
    const double half = median_ms([&] { found += scanner->find_artifacts(frame, true); });
    const double run = median_ms([&] { scanner->run(renderer, false); });

    printf("artifact scan, %dx%d, %s (median of %d)\n", kWidth, kHeight, renderer->get_renderer_model(),
           kRounds);
    printf("  read-back:      %8.3f ms\n", read_back);
    printf("  compare, full:  %8.3f ms  = %5.1f%% of the read-back\n", full, 100.0 * full / read_back);
    printf("  compare, half:  %8.3f ms  = %5.1f%% of the read-back\n", half, 100.0 * half / read_back);
    printf("  run (both):     %8.3f ms\n", run);
    printf("  goal: compare <= 10%% of the read-back: full %s, half %s%s\n",
           full <= 0.1 * read_back ? "met" : "missed", half <= 0.1 * read_back ? "met" : "missed",
           found != 0 ? " (frames differed!)" : "");

    scanner->cleanup(renderer, nullptr);
    scanner->release(renderer, nullptr);
    TextureMgr::get()->release_texture(renderer, frame, nullptr);
    renderer->kill_all_render_targets();
    return 0;
}
