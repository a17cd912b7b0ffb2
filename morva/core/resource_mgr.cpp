// SPDX-License-Identifier: MIT
#include <morva/core/resource_mgr.h>

#include <morva/renderer_opengl/renderer.h>

#include <cstring>
#include <vector>

namespace morva {

// Registration order; add_resource keeps each resource listed at most once.
struct ResourceMgr::ResourceMgrData {
    std::vector<Resource*> resources;
};

ResourceMgr::ResourceMgr() : m_data(new ResourceMgrData) {}

ResourceMgr::~ResourceMgr() { delete m_data; }

int ResourceMgr::start(Renderer*) { return 1; }

// Releases everything not protected for this renderer; a null renderer gives id 0, which protects
// nothing.
int ResourceMgr::stop(Renderer* renderer)
{
    release_all_resources(renderer, nullptr);
    return 1;
}

int ResourceMgr::release_resource(Renderer* renderer, Resource* resource, Thread*)
{
    return _release_resource(renderer, renderer_plugin_id(renderer), resource);
}

int ResourceMgr::release_all_resources(Renderer* renderer, Thread*)
{
    return _release_all_resources(renderer, renderer_plugin_id(renderer));
}

int ResourceMgr::remove_resource(Renderer* renderer, Resource* resource)
{
    return _remove_resource(renderer, renderer_plugin_id(renderer), resource);
}

int ResourceMgr::renderer_plugin_id(Renderer* renderer)
{
    // A null renderer maps to 0, which switches the ownership check off.
    return renderer ? static_cast<Plugin*>(renderer)->getid() : 0;
}

// Example: owner 3 and releasing id 5 is protected; owner 0 or releasing id 0 never is.
bool ResourceMgr::is_protected(Resource* resource, int plugin_id)
{
    const int owner = resource->get_renderer_id();
    return owner > 0 && plugin_id != 0 && owner != plugin_id;
}

int ResourceMgr::_release_resource(Renderer* renderer, int plugin_id, Resource* resource)
{
    if (!resource) {
        return 0;
    }
    // A protected resource stays listed and keeps the manager's reference; 0 is returned.
    if (is_protected(resource, plugin_id)) {
        return 0;
    }
    std::vector<Resource*>& list = m_data->resources;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != resource) {
            continue;
        }
        // The entry goes before the release so that the list never holds a
        // destroyed resource, even while its hooks run.
        list.erase(list.begin() + static_cast<long>(i));
        return resource->release(renderer, nullptr);
    }
    // A resource that was not listed is still released and its result returned.
    return resource->release(renderer, nullptr);
}

int ResourceMgr::_release_all_resources(Renderer* renderer, int plugin_id)
{
    std::vector<Resource*> listed;
    // The loop walks a list moved out of the manager, so resources added by release hooks go to
    // the emptied member list and cannot disturb the iteration.
    listed.swap(m_data->resources);
    std::vector<Resource*> kept;
    for (Resource* resource : listed) {
        if (is_protected(resource, plugin_id)) {
            kept.push_back(resource);
            continue;
        }
        resource->release(renderer, nullptr);
    }
    // Resources registered by release hooks meanwhile stay listed after the
    // protected ones.
    kept.insert(kept.end(), m_data->resources.begin(), m_data->resources.end());
    m_data->resources.swap(kept);
    // Always 1, whether or not anything was kept.
    return 1;
}

int ResourceMgr::_remove_resource(Renderer* renderer, int plugin_id, Resource* resource)
{
    if (!resource) {
        return 0;
    }
    std::vector<Resource*>& list = m_data->resources;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == resource) {
            list.erase(list.begin() + static_cast<long>(i));
            break;
        }
    }
    // Unlike _release_resource, the entry is unlisted even when protected; a protected resource is
    // then dropped from the list without being released.
    if (!is_protected(resource, plugin_id)) {
        resource->release(renderer, nullptr);
    }
    // 1 even when the resource was not listed.
    return 1;
}

int ResourceMgr::add_resource(Resource* resource)
{
    if (!resource) {
        return 0;
    }
    // A resource already listed returns 1 without a second reference, so the manager holds one per
    // resource.
    if (has_resource(resource)) {
        return 1;
    }
    resource->add_ref();
    m_data->resources.push_back(resource);
    return 1;
}

unsigned long ResourceMgr::get_num_resources() const { return m_data->resources.size(); }

Resource* ResourceMgr::get_resource_by_index(unsigned long index) const
{
    return index < m_data->resources.size() ? m_data->resources[index] : nullptr;
}

Resource* ResourceMgr::get_resource(int id) const
{
    for (Resource* resource : m_data->resources) {
        if (resource->get_id() == id) {
            return resource;
        }
    }
    return nullptr;
}

Resource* ResourceMgr::get_resource(const char* name) const
{
    if (!name) {
        return nullptr;
    }
    for (Resource* resource : m_data->resources) {
        // The first match in registration order wins when names repeat.
        if (std::strcmp(resource->get_name(), name) == 0) {
            return resource;
        }
    }
    return nullptr;
}

bool ResourceMgr::has_resource(Resource* resource) const
{
    for (Resource* listed : m_data->resources) {
        if (listed == resource) {
            return true;
        }
    }
    return false;
}

bool ResourceMgr::has_resource(int id) const { return get_resource(id) != nullptr; }

} // namespace morva
