// morva-demo: a host program that starts the engine, reports what it
// found and stops it again. It uses only the public interface.
#include <morva/morva.h>

#include <cstdio>

using namespace morva;

namespace {

void print_engine_facts()
{
    Kernel* k = Kernel::get();
    printf("morva %d.%d.%d (build %d), codename \"%s\"\n", k->get_version_major(), k->get_version_minor(),
           k->get_version_patch(), k->get_version_build(), core::get_engine_codename());
    printf("platform: %s, %d-bit\n", core::get_platform_name(), core::get_platform_bitness());
    printf("system:   %s %s (%s)\n", k->get_linux_sysname(), k->get_linux_release(), k->get_linux_machine());
    printf("          %s\n", k->get_linux_version());
}

void print_plugins()
{
    PluginMgr* mgr = PluginMgr::get();
    printf("plug-ins: %lu registered\n", mgr->get_num_plugins());
    for (unsigned long i = 0; i < mgr->get_num_plugins(); ++i) {
        Plugin* p = mgr->get_plugin_by_index(i);
        printf("  [%d] %s v%d.%d.%d (type %d) - %s. By %s\n", p->get_id(), p->get_name(),
               p->get_version_major(), p->get_version_minor(), p->get_version_patch(),
               static_cast<int>(p->get_type()), p->get_description(), p->get_author());
    }
}

} // namespace

int main()
{
    if (!core::start("_morva_log.txt", true, nullptr, nullptr)) {
        fprintf(stderr, "morva-demo: the engine did not start\n");
        return 1;
    }
    print_engine_facts();
    print_plugins();
    core::stop("morva-demo done.");
    return 0;
}
