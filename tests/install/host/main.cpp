// A host outside the engine's tree, built against an installed copy.
#include <morva/morva.h>

#include <cstdio>

int main()
{
    if (morva::core::start(nullptr, false, nullptr, nullptr) != 1)
        return 1;
    morva::Kernel* k = morva::Kernel::get();
    printf("morva %d.%d.%d %s\n", k->get_version_major(), k->get_version_minor(), k->get_version_patch(),
           morva::core::get_engine_codename());
    return morva::core::stop(nullptr) == 1 ? 0 : 1;
}
