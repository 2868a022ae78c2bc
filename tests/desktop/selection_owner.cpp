// selection_owner: whether an X selection has an owner, for the desktop runs: a tray host owns
// _NET_SYSTEM_TRAY_S0, a compositing manager _NET_WM_CM_S0. Prints the owner's window id.
//   selection_owner NAME    (exit code 0 when owned, 1 when not, 2 without a display)
#include <X11/Xlib.h>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: selection_owner NAME\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, argv[1], False));
    std::printf("0x%lx\n", owner);
    XCloseDisplay(display);
    return owner != None ? 0 : 1;
}
