// shortcut_holder: a desktop's own shortcut for the desktop runs: it grabs Alt+1 on the root window
// (with NumLock and CapsLock, as desktops do) before the panel starts, and runs the command named on
// its command line at each press, as a shortcut bound to `vantor-desktop-tool --toggle` does. Prints
// "held" once the grab is taken, and one "pressed" line per press.
//   shortcut_holder COMMAND [ARGUMENT...]
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <initializer_list>

namespace {
bool refused = false;
int note_error(Display*, XErrorEvent* error)
{
    refused = refused || error->error_code == BadAccess;
    return 0;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: shortcut_holder COMMAND [ARGUMENT...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    XSetErrorHandler(note_error);
    const Window root = DefaultRootWindow(display);
    const KeyCode one = XKeysymToKeycode(display, XK_1);
    for (unsigned locks : {0u, unsigned(Mod2Mask), unsigned(LockMask), unsigned(Mod2Mask | LockMask)})
        XGrabKey(display, one, Mod1Mask | locks, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    if (refused) {
        std::fprintf(stderr, "Alt+1 is held by another client\n");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != KeyPress)
            continue;
        std::printf("pressed\n");
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[1], argv + 1);
            _exit(127);
        }
        if (child > 0)
            waitpid(child, nullptr, 0);
    }
}
