#include "platform/quit_deadline.h"

#include <semaphore.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quit_deadline {
namespace {

// Never destroyed: the deadline's thread may still be running while the process ends.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> steps;
    bool disarmed = false;
    int ms = 0;
    sem_t asked;  // posted once by the first arm(), from a signal handler too
    std::atomic<bool> armed{false};
    std::atomic<bool> started{false};
    std::atomic<bool> end_written{false};
};
State& state()
{
    static State* const s = [] {
        auto* made = new State;
        sem_init(&made->asked, 0, 0);
        return made;
    }();
    return *s;
}

// The deadline's thread: asleep (no wake-up at all) until a quit is asked, then it waits for the end
// for `ms`, and ends the process when the end has not come.
void watch(State& s)
{
    while (sem_wait(&s.asked) != 0) {
    }
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.changed.wait_for(lock, std::chrono::milliseconds(s.ms), [&s] { return s.disarmed; }))
        return;
    std::function<void()> steps;
    steps.swap(s.steps);
    lock.unlock();
    if (steps)
        steps();
    ::_exit(0);
}

}  // namespace

void start(int ms, std::function<void()> steps)
{
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.steps = std::move(steps);
        s.ms = ms;
    }
    if (!s.started.exchange(true))
        std::thread(watch, std::ref(s)).detach();
}

void set_steps(std::function<void()> steps)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.steps = std::move(steps);
}

void arm()
{
    // Async-signal-safe: an atomic flag and sem_post.
    State& s = state();
    if (s.started && !s.armed.exchange(true))
        sem_post(&s.asked);
}

void note_end_written() { state().end_written = true; }

bool end_written() { return state().end_written; }

void end_now(int code)
{
    State& s = state();
    std::function<void()> steps;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        steps.swap(s.steps);
    }
    if (steps)
        steps();
    ::_exit(code);
}

void disarm()
{
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.disarmed = true;
        s.steps = nullptr;
    }
    s.changed.notify_all();
}

}  // namespace quit_deadline
