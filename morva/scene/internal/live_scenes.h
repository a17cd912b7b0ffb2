// SPDX-License-Identifier: MIT
#pragma once

namespace morva {

class Scene;

// Every scene in existence, by address and id. Layers and scene renderers
// keep plain scene pointers the host handed them; before they follow one
// they ask here, so that a scene killed meanwhile is refused instead of read
// (and a new scene that happens to reuse the address is told apart by id).
void live_scene_born(const Scene* scene, int id);
void live_scene_gone(const Scene* scene);
bool live_scene_exists(const Scene* scene);
bool live_scene_exists(const Scene* scene, int id);

} // namespace morva
