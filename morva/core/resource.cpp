// SPDX-License-Identifier: MIT
#include <morva/core/resource.h>

namespace morva {

struct Resource::ResourceData {};

// Every resource is tagged NODE_TYPE_RESOURCE from construction.
Resource::Resource() : m_resource_data(new ResourceData) { set_type(NODE_TYPE_RESOURCE); }

Resource::~Resource() { delete m_resource_data; }

} // namespace morva
