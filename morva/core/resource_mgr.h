// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/resource.h>
#include <morva/core/thread.h>

namespace morva {

class Renderer;

// Base of the process-wide managers of shared resources. Holds one
// reference on each registered resource, in registration order.
//
// Ownership rule: a resource whose GPU-side data was made by another
// renderer (its renderer id is set and differs from the releasing
// renderer's plug-in id) is left alone. A null renderer releases all.
class MORVA_API ResourceMgr {
public:
    ResourceMgr();
    virtual ~ResourceMgr();
    ResourceMgr(const ResourceMgr&) = delete;
    ResourceMgr& operator=(const ResourceMgr&) = delete;

    virtual int start(Renderer* renderer);
    virtual int stop(Renderer* renderer);
    // The thread is carried for callers; the release does not consult it.
    virtual int release_resource(Renderer* renderer, Resource* resource, Thread* thread);
    virtual int release_all_resources(Renderer* renderer, Thread* thread);

    int add_resource(Resource* resource);
    int remove_resource(Renderer* renderer, Resource* resource);
    unsigned long get_num_resources() const;
    // Null past the count.
    Resource* get_resource_by_index(unsigned long index) const;
    Resource* get_resource(int id) const;
    Resource* get_resource(const char* name) const;
    bool has_resource(Resource* resource) const;
    bool has_resource(int id) const;

    struct ResourceMgrData;

protected:
    // The releases keyed on the releasing renderer's plug-in id (0 = no
    // renderer); `renderer` is only handed on to the resources.
    int _release_resource(Renderer* renderer, int renderer_plugin_id, Resource* resource);
    int _release_all_resources(Renderer* renderer, int renderer_plugin_id);
    int _remove_resource(Renderer* renderer, int renderer_plugin_id, Resource* resource);
    static int renderer_plugin_id(Renderer* renderer);
    static bool is_protected(Resource* resource, int renderer_plugin_id);

private:
    ResourceMgrData* m_data;
};

} // namespace morva
