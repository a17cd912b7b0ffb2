// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/resource.h>

namespace morva {

class Renderer;

// For a holder that took its own reference on a managed resource: releases
// the holder's reference and, when the manager still lists the resource and
// someone else holds it too, hands the manager's reference to `release`.
// The holder's reference keeps the pointer valid even when the host emptied
// the manager first.
template <class Mgr, class Release>
void let_go(Resource* resource, Mgr* mgr, Renderer* renderer, Release release)
{
    if (!resource) {
        return;
    }
    const bool listed = mgr->has_resource(resource);
    if (resource->release(renderer, nullptr) > 0 && listed) {
        release(resource);
    }
}

} // namespace morva
