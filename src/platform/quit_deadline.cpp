#include "platform/quit_deadline.h"

#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quit_deadline {
namespace {

std::mutex mutex;
std::condition_variable changed;
std::function<void()> pending_steps;
bool armed = false;
bool disarmed = false;
std::thread watcher;

// Under the lock: takes the steps, so that they run once whoever comes first.
std::function<void()> take_steps()
{
    std::function<void()> steps;
    steps.swap(pending_steps);
    return steps;
}

}  // namespace

void set_steps(std::function<void()> steps)
{
    std::lock_guard<std::mutex> lock(mutex);
    pending_steps = std::move(steps);
}

void arm(int ms)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (armed || disarmed)
            return;
        armed = true;
    }
    watcher = std::thread([ms] {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, std::chrono::milliseconds(ms), [] { return disarmed; }))
            return;
        const std::function<void()> steps = take_steps();
        lock.unlock();
        if (steps)
            steps();
        ::_exit(0);
    });
}

void end_now(int code)
{
    std::function<void()> steps;
    {
        std::lock_guard<std::mutex> lock(mutex);
        steps = take_steps();
    }
    if (steps)
        steps();
    ::_exit(code);
}

void disarm()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        disarmed = true;
        pending_steps = nullptr;
    }
    changed.notify_all();
    if (watcher.joinable())
        watcher.join();
}

}  // namespace quit_deadline
