// Holds one virtual pointer on a wlroots compositor's seat for as long as it runs. A headless
// compositor has no input device of its own, and without a pointer device its seat hands pointer
// clicks (made with "swaymsg seat seat0 cursor press") to no client at all.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

// The generated interface code, given external linkage by the header's declarations before it.
#include "virtual-pointer-unstable-v1-client-protocol.h"
#include "virtual-pointer-unstable-v1-protocol.c"

namespace {

zwlr_virtual_pointer_manager_v1* manager = nullptr;

void global_added(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void global_removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registry_listener = {global_added, global_removed};

}  // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "pointer_holder: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "pointer_holder: the compositor offers no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
    wl_display_roundtrip(display);
    std::printf("holding\n");
    std::fflush(stdout);
    while (wl_display_dispatch(display) != -1) {
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    return 0;
}
