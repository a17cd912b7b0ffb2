// SPDX-License-Identifier: MIT
// A host's translation unit that takes the whole public interface and uses
// the allocation forms hosts use on nodes.
#include <morva/morva.h>

#include <new>

int main()
{
    morva::Mesh* mesh = new (std::nothrow) morva::Mesh();
    delete mesh;
    delete new morva::Camera();
    return 0;
}
