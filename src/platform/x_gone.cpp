#include "platform/x_gone.h"

#include <time.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include <X11/Xlib.h>

namespace x_gone {
namespace {

std::mutex steps_mutex;
std::function<void()> pending_steps;
std::function<void()> pending_any_thread_steps;
std::atomic<bool> armed{false};

bool on_gui_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void run_steps()
{
    if (!on_gui_thread() || !armed.exchange(false))
        return;
    std::function<void()> steps;
    {
        std::lock_guard<std::mutex> lock(steps_mutex);
        steps.swap(pending_steps);
    }
    if (steps)
        steps();
}

// exit(1) of the toolkit (or of Xlib, after the handler below) comes here. A normal end has disarmed it.
extern "C" void at_exit() { run_steps(); }

int on_io_error(Display*)
{
    // Xlib ends the process once this returns. Another thread's connection waits here: the GUI thread
    // finds its own connection broken too, and ends the process with the steps.
    if (!on_gui_thread()) {
        // Short sleeps: each is a point where a thread that the quit path terminates may end.
        for (int i = 0; i < 200 && armed; ++i) {
            const timespec pause{0, 10 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        if (armed.exchange(false)) {
            std::function<void()> steps;
            {
                std::lock_guard<std::mutex> lock(steps_mutex);
                steps.swap(pending_any_thread_steps);
                pending_steps = nullptr;
            }
            if (steps)
                steps();
        }
        return 0;
    }
    run_steps();
    return 0;
}

}  // namespace

void on_x_gone(std::function<void()> steps, std::function<void()> any_thread_steps)
{
    static const bool installed = [] {
        std::atexit(at_exit);
        XSetIOErrorHandler(on_io_error);
        return true;
    }();
    Q_UNUSED(installed)
    std::lock_guard<std::mutex> lock(steps_mutex);
    pending_steps = std::move(steps);
    pending_any_thread_steps = std::move(any_thread_steps);
    armed = true;
}

void forget()
{
    armed = false;
    std::lock_guard<std::mutex> lock(steps_mutex);
    pending_steps = nullptr;
    pending_any_thread_steps = nullptr;
}

}  // namespace x_gone
