// SPDX-License-Identifier: MIT
#include <morva/scene/artifact_scanner.h>

#include <morva/renderer_opengl/renderer.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace morva {

struct ArtifactScanner::ArtifactScannerData {
    RenderTarget* render_target = nullptr;
    Texture* current = nullptr;
    Texture* reference = nullptr;
    bool reference_valid = false;
    int last = 0;
    int total = 0;
    int largest = 0;
};

namespace {

bool is_rgba_u8(Texture* texture)
{
    return texture && texture->get_pixel_format() == PIXEL_FORMAT_RGBA_U8 && texture->get_pixmap_u8_ptr() &&
           texture->get_width() > 0 && texture->get_height() > 0;
}

bool same_size(Texture* a, Texture* b)
{
    return a->get_width() == b->get_width() && a->get_height() == b->get_height();
}

void drop_texture(Renderer* renderer, Texture*& texture)
{
    if (texture) {
        TextureMgr::get()->release_texture(renderer, texture, nullptr);
        texture = nullptr;
    }
}

// Calls `on_difference` for each visited pixel that differs; it returns
// false to stop the walk.
template <class OnDifference>
void walk_differences(Texture* reference, Texture* current, bool half, OnDifference on_difference)
{
    const unsigned char* a = reference->get_pixmap_u8_ptr();
    const unsigned char* b = current->get_pixmap_u8_ptr();
    const uint64_t count = current->get_width() * current->get_height();
    const uint64_t step = half ? 2 : 1;
    // Frames mostly match: whole blocks are compared at memory speed first
    // and only a differing block is walked pixel by pixel. Blocks hold an
    // even number of pixels, so the parity of the index carries over.
    constexpr uint64_t kBlock = 256;
    for (uint64_t first = 0; first < count; first += kBlock) {
        const uint64_t last = first + kBlock < count ? first + kBlock : count;
        if (std::memcmp(a + first * 4, b + first * 4, (last - first) * 4) == 0) {
            continue;
        }
        for (uint64_t i = first; i < last; i += step) {
            // A pixel differs when any of its four bytes does.
            if (std::memcmp(a + i * 4, b + i * 4, 4) != 0 && !on_difference()) {
                return;
            }
        }
    }
}

// Long stress runs must not wrap the counters.
int saturating_add(int a, int b)
{
    return a > std::numeric_limits<int>::max() - b ? std::numeric_limits<int>::max() : a + b;
}

} // namespace

ArtifactScanner::ArtifactScanner() : m_data(new ArtifactScannerData)
{
    set_type(NODE_TYPE_ARTIFACT_SCANNER);
    m_data->current = TextureMgr::get()->create_texture();
    m_data->reference = TextureMgr::get()->create_texture();
}

ArtifactScanner::~ArtifactScanner()
{
    // Never uploaded: the textures hold CPU pixels only, so no renderer is needed.
    drop_texture(nullptr, m_data->current);
    drop_texture(nullptr, m_data->reference);
    delete m_data;
}

int ArtifactScanner::_cleanup(Renderer* renderer)
{
    drop_texture(renderer, m_data->current);
    drop_texture(renderer, m_data->reference);
    reset_artifacts_counters();
    return Node::_cleanup(renderer);
}

void ArtifactScanner::set_render_target(RenderTarget* target) { m_data->render_target = target; }

int ArtifactScanner::run(Renderer* renderer, bool half)
{
    if (!m_data->current) {
        m_data->current = TextureMgr::get()->create_texture();
    }
    Texture* current = m_data->current;
    bool captured = false;
    if (m_data->render_target) {
        captured = current && current->update_pixmap_rgba_u8_from_render_target(m_data->render_target, 0);
    } else if (current && renderer) {
        // The colour buffer is read at the viewport's size: a helper that
        // drew into a corner (a tripod visualizer) would leave only that
        // corner compared. The whole frame is read, and the host's viewport
        // put back.
        int frame_width = 0;
        int frame_height = 0;
        int viewport[4] = {0, 0, 0, 0};
        const bool whole = renderer->get_frame_size(&frame_width, &frame_height) != 0;
        if (whole) {
            renderer->get_viewport(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);
            renderer->set_viewport(0, 0, frame_width, frame_height);
        }
        captured = current->update_pixmap_rgba_u8_from_framebuffer(renderer);
        if (whole) {
            renderer->set_viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
    }
    if (!captured || !is_rgba_u8(current)) {
        return 0;
    }
    // A capture of another size cannot be compared: it starts a new reference.
    if (m_data->reference_valid &&
        (!is_rgba_u8(m_data->reference) || !same_size(current, m_data->reference))) {
        m_data->reference_valid = false;
    }
    if (!m_data->reference_valid) {
        drop_texture(renderer, m_data->reference);
        const uint64_t width = current->get_width();
        const uint64_t height = current->get_height();
        Texture* reference = TextureMgr::get()->create_texture_2d(width, height, PIXEL_FORMAT_RGBA_U8);
        if (!is_rgba_u8(reference) || !same_size(reference, current)) {
            drop_texture(renderer, reference);
            return 0;
        }
        std::memcpy(reference->get_pixmap_u8_ptr(), current->get_pixmap_u8_ptr(), width * height * 4);
        m_data->reference = reference;
        m_data->reference_valid = true;
    }
    const int found = find_artifacts(current, half);
    m_data->last = found;
    if (found < 0) {
        return 0;
    }
    m_data->total = saturating_add(m_data->total, found);
    if (found > m_data->largest) {
        m_data->largest = found;
    }
    return 1;
}

int ArtifactScanner::find_artifacts(Texture* texture, bool half)
{
    Texture* reference = m_data->reference;
    if (!m_data->reference_valid || !is_rgba_u8(reference) || !is_rgba_u8(texture) ||
        !same_size(reference, texture)) {
        return -1;
    }
    int count = 0;
    walk_differences(reference, texture, half, [&count] {
        count = saturating_add(count, 1);
        return true;
    });
    return count;
}

bool ArtifactScanner::is_there_artifact(Texture* texture, bool half)
{
    Texture* reference = m_data->reference;
    if (!m_data->reference_valid || !is_rgba_u8(reference) || !is_rgba_u8(texture) ||
        !same_size(reference, texture)) {
        return false;
    }
    bool found = false;
    walk_differences(reference, texture, half, [&found] {
        found = true;
        return false;
    });
    return found;
}

int ArtifactScanner::get_number_of_artifacts() const { return m_data->last; }

int ArtifactScanner::get_total_number_of_artifacts() const { return m_data->total; }

int ArtifactScanner::get_max_number_of_artifacts() const { return m_data->largest; }

void ArtifactScanner::reset_ref_texture()
{
    m_data->last = 0;
    m_data->reference_valid = false;
}

void ArtifactScanner::reset_artifacts_counters()
{
    m_data->total = 0;
    m_data->largest = 0;
    reset_ref_texture();
}

void ArtifactScanner::update_ref_texture() { reset_artifacts_counters(); }

} // namespace morva
