// wait-mapped: prints the CLOCK_MONOTONIC time, in nanoseconds, at which a window with the given title
// is mapped, for bench/footprint.sh's start-to-window figure. Start it before the program to time; it
// prints "ready" once it watches, and gives up after the seconds given (default 30).
//   wait-mapped TITLE [SECONDS]
//   wait-mapped --now            prints the CLOCK_MONOTONIC time now, to take the start on the same clock
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

namespace {
long long now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The window's title as UTF-8: _NET_WM_NAME (what Qt writes for a title beyond Latin-1), else WM_NAME.
bool has_title(Display* display, Window window, const char* title)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data) {
            const bool same = (type == utf8 || type == XA_STRING) && format == 8 &&
                              std::strcmp(reinterpret_cast<const char*>(data), title) == 0;
            XFree(data);
            if (same)
                return true;
        }
    }
    return false;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: wait-mapped TITLE [SECONDS] | --now\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--now") == 0) {
        std::printf("%lld\n", now_ns());
        return 0;
    }
    const long long deadline = now_ns() + (argc > 2 ? std::atoll(argv[2]) : 30) * 1000000000LL;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    // New top-level windows are seen on the root; each is then watched for its own map, also once a
    // window manager has taken it into a frame of its own.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify)
                XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
            else if (event.type == MapNotify && has_title(display, event.xmap.window, argv[1])) {
                std::printf("%lld\n", now_ns());
                return 0;
            }
        }
        if (now_ns() > deadline)
            return 1;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 100);
    }
}
