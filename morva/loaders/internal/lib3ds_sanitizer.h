// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morva {

struct Lib3dsLimits;

// lib3ds 1.3 trusts the counts and indices of a 3DS file: face vertex
// indices, material-group face indices, key counts and node parents are
// used without checks while the file is read. This pass runs over a copy of
// the bytes first and makes them safe to hand over:
// - chunks that do not fit their parent are cut to it;
// - chunks the engine does not read (lights, cameras, viewports …) and
//   chunks whose counts overrun them become unknown, which lib3ds skips
//   (camera and light nodes are kept: objects may hang below them);
// - a face that addresses a missing vertex becomes the marked face
//   (0, 0, 0) with flags kLib3dsDroppedFaceFlags, which the reader leaves out;
// - material groups naming a missing face name a face of their own instead;
// - node parents must be nodes that came before, so the hierarchy is a tree.
// False when the bytes are not a 3DS file at all, or, with the reason in
// `refusal`, when the file asks for more than `limits` allow.
bool sanitize_3ds(std::vector<unsigned char>& bytes, const Lib3dsLimits& limits,
                  std::string* refusal = nullptr);

constexpr uint16_t kLib3dsDroppedFaceFlags = 0xFFFF;

} // namespace morva
