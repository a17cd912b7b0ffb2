// SPDX-License-Identifier: MIT
#include <morva/scene/internal/live_scenes.h>

#include <mutex>
#include <unordered_map>

namespace morva {

namespace {

// Every read and write of `ids` happens under `lock`, so born, gone and exists calls on different
// threads do not interleave.
struct LiveScenes {
    std::mutex lock;
    std::unordered_map<const Scene*, int> ids;
};

// Never destroyed: scenes may still die during static destruction.
LiveScenes& live_scenes()
{
    static LiveScenes* scenes = new LiveScenes;
    return *scenes;
}

} // namespace

void live_scene_born(const Scene* scene, int id)
{
    LiveScenes& live = live_scenes();
    std::lock_guard<std::mutex> guard(live.lock);
    // Plain assignment: a new scene born at a reused address overwrites the old entry and its id.
    live.ids[scene] = id;
}

void live_scene_gone(const Scene* scene)
{
    LiveScenes& live = live_scenes();
    std::lock_guard<std::mutex> guard(live.lock);
    // Erasing a scene that is not registered does nothing.
    live.ids.erase(scene);
}

bool live_scene_exists(const Scene* scene)
{
    if (!scene) {
        return false;
    }
    LiveScenes& live = live_scenes();
    std::lock_guard<std::mutex> guard(live.lock);
    return live.ids.count(scene) != 0;
}

// True only when both the address and the id match. A pointer kept from a dead scene whose address
// now belongs to a scene with another id is refused.
bool live_scene_exists(const Scene* scene, int id)
{
    if (!scene) {
        return false;
    }
    LiveScenes& live = live_scenes();
    std::lock_guard<std::mutex> guard(live.lock);
    auto found = live.ids.find(scene);
    return found != live.ids.end() && found->second == id;
}

} // namespace morva
