// SPDX-License-Identifier: MIT
#include <morva/geometry/particle_system.h>

#include <morva/geometry/vertex_pool.h>

#include <algorithm>
#include <new>
#include <vector>

namespace morva {

// The system holds one reference on each emitter and action, taken by append_new and given back by
// kill_by_id or release_all.
struct ParticleSystem::ParticleSystemData {
    std::vector<ParticleEmitter*> emitters;
    std::vector<ParticleAction*> actions;
    float particle_lifetime = 1.0f;
};

namespace {

template <class T> T* find_by_id(const std::vector<T*>& list, int id)
{
    auto it = std::find_if(list.begin(), list.end(), [id](T* n) { return n->get_id() == id; });
    return it == list.end() ? nullptr : *it;
}

template <class T> T* at_index(const std::vector<T*>& list, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return nullptr;
    }
    return list[static_cast<size_t>(index)];
}

// Takes the first node with the id out of the list before releasing it; returns 0 when none
// matches.
template <class T> int kill_by_id(std::vector<T*>& list, Renderer* renderer, int id)
{
    auto it = std::find_if(list.begin(), list.end(), [id](T* n) { return n->get_id() == id; });
    if (it == list.end()) {
        return 0;
    }
    T* node = *it;
    list.erase(it);
    node->release(renderer, nullptr);
    return 1;
}

template <class T> void release_all(std::vector<T*>& list, Renderer* renderer)
{
    for (T* node : list) {
        node->release(renderer, nullptr);
    }
    list.clear();
}

// Returns null instead of throwing when allocation fails, and then leaves the list unchanged.
template <class T> T* append_new(std::vector<T*>& list)
{
    T* node = new (std::nothrow) T;
    if (!node) {
        return nullptr;
    }
    node->add_ref();
    list.push_back(node);
    return node;
}

} // namespace

ParticleSystem::ParticleSystem() : m_data(new ParticleSystemData) { set_type(NODE_TYPE_PARTICLE_SYSTEM); }

ParticleSystem::~ParticleSystem()
{
    terminate(nullptr);
    delete m_data;
}

int ParticleSystem::_cleanup(Renderer* renderer)
{
    terminate(renderer);
    return Object::_cleanup(renderer);
}

// A second call returns 1 and keeps the existing pool whatever n is; a new size needs terminate
// first. On failure no pool remains.
int ParticleSystem::initialize(size_t n)
{
    if (m_pool) {
        return 1;
    }
    m_pool = new (std::nothrow) ParticlePool;
    if (!m_pool) {
        return 0;
    }
    if (!m_pool->alloc(n)) {
        delete m_pool;
        m_pool = nullptr;
        return 0;
    }
    return 1;
}

// Releases all emitters and actions as well as the pool; afterwards initialize can build a new
// pool.
int ParticleSystem::terminate(Renderer* renderer)
{
    release_all(m_data->emitters, renderer);
    release_all(m_data->actions, renderer);
    if (m_pool) {
        m_pool->free(renderer);
        delete m_pool;
        m_pool = nullptr;
    }
    return 1;
}

ParticleEmitter* ParticleSystem::create_emitter() { return append_new(m_data->emitters); }

ParticleAction* ParticleSystem::create_action() { return append_new(m_data->actions); }

size_t ParticleSystem::get_num_emitters() const { return m_data->emitters.size(); }

size_t ParticleSystem::get_num_actions() const { return m_data->actions.size(); }

ParticleEmitter* ParticleSystem::get_emitter(int id) const { return find_by_id(m_data->emitters, id); }

ParticleAction* ParticleSystem::get_action(int id) const { return find_by_id(m_data->actions, id); }

ParticleEmitter* ParticleSystem::get_emitter_by_index(int index) const
{
    return at_index(m_data->emitters, index);
}

ParticleAction* ParticleSystem::get_action_by_index(int index) const
{
    return at_index(m_data->actions, index);
}

int ParticleSystem::kill_emitter(Renderer* renderer, int id)
{
    return kill_by_id(m_data->emitters, renderer, id);
}

int ParticleSystem::kill_action(Renderer* renderer, int id)
{
    return kill_by_id(m_data->actions, renderer, id);
}

void ParticleSystem::set_particle_lifetime(float seconds) { m_data->particle_lifetime = seconds; }

float ParticleSystem::get_particle_lifetime() const { return m_data->particle_lifetime; }

ParticlePool* ParticleSystem::get_particle_pool() const { return m_pool; }

size_t ParticleSystem::get_num_alive_particles() const
{
    if (!m_pool) {
        return 0;
    }
    // Alive means a lifetime above 0, as in the update and render loops.
    return static_cast<size_t>(
        std::count_if(m_pool->lifetimes.begin(), m_pool->lifetimes.end(), [](float l) { return l > 0.0f; }));
}

// Forwarded, with no node, to the point pool, since that pool is what draws the particles.
void ParticleSystem::set_opengl_2_3_rendering_states(bool gl2, Node* node)
{
    if (m_pool && m_pool->point_pool) {
        m_pool->point_pool->set_opengl_2_3_rendering_states(gl2, nullptr);
    }
    Object::set_opengl_2_3_rendering_states(gl2, node);
}

// Each update restarts the shared scan, lets each emitter revive dead particles, lets the actions
// move the living ones, then lowers every lifetime by elapsed_time. Particles revived now are
// moved and aged in the same update: a lifetime of 1 with elapsed_time 0.1 ends at 0.9. Dead
// particles keep sinking below 0.
int ParticleSystem::_update(float elapsed_time)
{
    if (!m_pool) {
        return 1;
    }
    m_pool->scan_cursor = 0;
    m_pool->spawned_count = 0;
    for (ParticleEmitter* emitter : m_data->emitters) {
        spawn(*emitter, elapsed_time);
    }
    for (ParticleAction* action : m_data->actions) {
        action->update_particle_pool(*m_pool, elapsed_time);
    }
    for (float& lifetime : m_pool->lifetimes) {
        lifetime -= elapsed_time;
    }
    return 1;
}

// The scan cursor is shared by all emitters in one update, so a later emitter starts where the
// earlier one stopped and never revives the same slot twice. When no dead slots remain, the rest
// of the wanted count is dropped, not carried over.
void ParticleSystem::spawn(ParticleEmitter& emitter, float dt)
{
    const size_t wanted = emitter.get_num_particles_to_spawn(dt);
    size_t revived = 0;
    ParticlePool& pool = *m_pool;
    while (revived < wanted && pool.scan_cursor < pool.count) {
        const size_t i = pool.scan_cursor++;
        if (pool.lifetimes[i] > 0.0f) {
            continue;
        }
        // spawned has count entries and the cursor stops at count, so this index stays in range.
        pool.spawned[pool.spawned_count++] = i;
        emitter.spawn_particle(pool, i);
        pool.lifetimes[i] = m_data->particle_lifetime;
        ++revived;
    }
}

// Packs the living particles to the front of the point pool, at most vertex_count of them, fading
// alpha with age: lifetime 2 with 0.5 remaining gives age 0.75 and alpha 0.25, and a lifetime of 0
// or less gives alpha 1. Returns how many were written, 0 also when the pool lacks position or
// colour storage.
size_t ParticleSystem::refresh_point_pool()
{
    VertexPool* points = m_pool->point_pool;
    VertexPoolData* d = points ? points->get_vertex_pool_data() : nullptr;
    if (!d || !d->positions.data || !d->colors.data) {
        return 0;
    }
    const float lifetime = m_data->particle_lifetime;
    const float inverse = lifetime > 0.0f ? 1.0f / lifetime : 0.0f;
    size_t c = 0;
    for (size_t i = 0; i < m_pool->count && c < d->vertex_count; ++i) {
        const float remaining = m_pool->lifetimes[i];
        if (remaining <= 0.0f) {
            continue;
        }
        const float age = (lifetime - remaining) * inverse;
        d->positions.data[c] = m_pool->positions[i];
        d->colors.data[c] = vec4(1.0f, 1.0f, 1.0f, 1.0f - age);
        ++c;
    }
    d->positions_changed = true;
    d->colors_changed = true;
    // Only the packed prefix is drawn: offset 0, c vertices.
    points->set_render_start_offset(0);
    points->set_render_num_vertices(static_cast<int>(c));
    return c;
}

void ParticleSystem::_render(Renderer* renderer)
{
    if (!m_pool || !m_pool->point_pool) {
        return;
    }
    // A count of 0 would tell the pool to draw all its vertices, stale ones
    // included: with nobody alive there is nothing to draw.
    if (refresh_point_pool() == 0) {
        return;
    }
    // The pool node itself is drawn: handing it as the node argument of
    // this system's own render would render the system again, endlessly.
    m_pool->point_pool->render(renderer, nullptr);
}

} // namespace morva
