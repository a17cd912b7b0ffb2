// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/scene/node.h>

namespace morva {

class RenderTarget;
class Renderer;
class Texture;

// Counts the pixels of each rendered frame that differ from a reference
// frame. A stable GPU draws a static scene identically every frame, so any
// differing pixel is an artifact: a measure for GPU and driver stress tests.
//
// The first run after construction or a reset takes the reference from the
// frame it captures (and so finds nothing). A capture whose size differs
// from the reference's (a resized window or target) becomes the new
// reference: that run counts nothing and later runs compare at the new size.
class MORVA_API ArtifactScanner : public Node {
public:
    ArtifactScanner();
    ~ArtifactScanner() override;

    int _cleanup(Renderer* renderer) override;

    // Null reads the renderer's colour buffer.
    void set_render_target(RenderTarget* target);

    // Captures the current frame and scans it. 1 when scanned, 0 when the
    // capture failed.
    int run(Renderer* renderer, bool half);

    // Differing pixels of `texture` against the reference; `half` visits
    // only the pixels of even linear index. -1 without a reference, for a
    // null texture, or when `texture` is not RGBA bytes of the reference's
    // size.
    int find_artifacts(Texture* texture, bool half);
    bool is_there_artifact(Texture* texture, bool half);

    int get_number_of_artifacts() const;
    int get_total_number_of_artifacts() const;
    int get_max_number_of_artifacts() const;

    void reset_ref_texture();
    void reset_artifacts_counters();
    void update_ref_texture();

    struct ArtifactScannerData;

private:
    ArtifactScannerData* m_data;
};

} // namespace morva
