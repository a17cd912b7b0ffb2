// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/scene/node.h>

namespace morva {

// A node that a resource manager can hold: GPU programs, textures and
// materials are shared by many objects and outlive any one of them.
class MORVA_API Resource : public Node {
public:
    Resource();
    ~Resource() override;

    struct ResourceData;

private:
    ResourceData* m_resource_data;
};

} // namespace morva
