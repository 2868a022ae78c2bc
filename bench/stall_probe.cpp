// stall_probe: a library preloaded into the panel (LD_PRELOAD) by bench/stalls.sh. It changes nothing
// the panel does; it writes down, into the file named by VANTOR_STALL_LOG:
// - "first_poll T": the first time the GUI thread's event loop looks at its events;
// - "stall T MS": each time the GUI thread spent MS milliseconds (2 or more) between two looks at its
//   events, from the end of one look (T) to the start of the next: the time it could not answer a
//   click, paint or move a slide. A look is a poll or ppoll made by Qt's event dispatcher (called from
//   libQt5Core) on the main thread;
// - "move T WINDOW X": each new horizontal position the program gives one of its windows (the frames of
//   the panel's slide).
// T is CLOCK_MONOTONIC in milliseconds. Only the panel's own process writes (its fetch helpers are
// started without the preload).
// (Written without <poll.h>, whose declarations would differ from these in their exception
// specification; the arguments are passed on untouched.)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int out_fd = -1;
pid_t main_tid;
double last_exit = -1;

double now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

__attribute__((constructor)) void stall_probe_init()
{
    const char* path = std::getenv("VANTOR_STALL_LOG");
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (!path || n <= 0)
        return;
    exe[n] = '\0';
    const char* base = std::strrchr(exe, '/');
    if (std::strcmp(base ? base + 1 : exe, "vantor-desktop-tool") != 0)
        return;
    out_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    main_tid = getpid();
    // The programs the panel starts (a fetch helper for each request) run without the probe.
    unsetenv("LD_PRELOAD");
}

bool looks_at_events(void* caller)
{
    if (out_fd < 0 || pid_t(syscall(SYS_gettid)) != main_tid)
        return false;
    Dl_info info;
    return dladdr(caller, &info) && info.dli_fname && std::strstr(info.dli_fname, "libQt5Core");
}

void look_begins()
{
    const double t = now_ms();
    if (last_exit < 0)
        dprintf(out_fd, "first_poll %.3f\n", t);
    else if (t - last_exit >= 2.0)
        dprintf(out_fd, "stall %.3f %.3f\n", last_exit, t - last_exit);
}

template <typename Function>
Function next_definition(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int ppoll(void* fds, unsigned long count, const void* timeout, const void* mask)
{
    using Ppoll = int (*)(void*, unsigned long, const void*, const void*);
    static const Ppoll real = next_definition<Ppoll>("ppoll");
    const bool tracked = looks_at_events(__builtin_return_address(0));
    if (tracked)
        look_begins();
    const int result = real(fds, count, timeout, mask);
    if (tracked)
        last_exit = now_ms();
    return result;
}

int poll(void* fds, unsigned long count, int timeout)
{
    using Poll = int (*)(void*, unsigned long, int);
    static const Poll real = next_definition<Poll>("poll");
    const bool tracked = looks_at_events(__builtin_return_address(0));
    if (tracked)
        look_begins();
    const int result = real(fds, count, timeout);
    if (tracked)
        last_exit = now_ms();
    return result;
}

// libxcb's request to move or resize a window; the first value is X when the mask holds it.
struct VantorXcbCookie {
    unsigned int sequence;
};

VantorXcbCookie xcb_configure_window(void* connection, std::uint32_t window, std::uint16_t value_mask,
                                     const void* values)
{
    using Configure = VantorXcbCookie (*)(void*, std::uint32_t, std::uint16_t, const void*);
    static const Configure real = next_definition<Configure>("xcb_configure_window");
    if (out_fd >= 0 && (value_mask & 1) && values)
        dprintf(out_fd, "move %.3f %u %d\n", now_ms(), window, int(static_cast<const std::int32_t*>(values)[0]));
    return real(connection, window, value_mask, values);
}

}  // extern "C"
