// clock-still: watches a region of the X screen (the panel's clock) and prints how long it stood still
// at most, for bench/responsiveness.sh. It reads the region's pixels every 20 ms for the seconds given
// and prints "STILL INTERVAL": the longest time in milliseconds between the first and the last sample
// showing the same pixels, and the mean time between samples.
//   clock-still X Y WIDTH HEIGHT SECONDS
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

namespace {
long long now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: clock-still X Y WIDTH HEIGHT SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "clock-still: cannot open the display\n");
        return 1;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const unsigned w = static_cast<unsigned>(std::atoi(argv[3])), h = static_cast<unsigned>(std::atoi(argv[4]));
    const long long start = now_ms(), end = start + std::atoll(argv[5]) * 1000;
    std::size_t last = 0;
    long long since = start, longest = 0, samples = 0;
    while (now_ms() < end) {
        XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, w, h, AllPlanes, ZPixmap);
        if (!image) {
            std::fprintf(stderr, "clock-still: the region is not on the screen\n");
            return 1;
        }
        const std::size_t sum = std::hash<std::string>{}(
            std::string(image->data, static_cast<std::size_t>(image->bytes_per_line) * image->height));
        XDestroyImage(image);
        const long long now = now_ms();
        if (samples == 0 || sum != last) {
            last = sum;
            since = now;
        } else if (now - since > longest) {
            longest = now - since;
        }
        ++samples;
        timespec pause{0, 20 * 1000000};
        nanosleep(&pause, nullptr);
    }
    std::printf("%lld %lld\n", longest, (now_ms() - start) / (samples ? samples : 1));
    XCloseDisplay(display);
    return 0;
}
