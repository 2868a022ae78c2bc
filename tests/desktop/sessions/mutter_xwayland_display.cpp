// Preloaded into a headless gnome-shell: picks its XWayland display number through mutter's own test
// hook (else it takes :0, which another X server may hold), from $XWAYLAND_DISPLAY_NUMBER; neither
// variable is passed on to the shell's children.
#include <cstdlib>

extern "C" void meta_xwayland_override_display_number(int number);

__attribute__((constructor)) static void pick_display_number()
{
    if (const char* number = std::getenv("XWAYLAND_DISPLAY_NUMBER"))
        meta_xwayland_override_display_number(std::atoi(number));
    unsetenv("LD_PRELOAD");
    unsetenv("XWAYLAND_DISPLAY_NUMBER");
}
