#include "util/thread_util.h"

#include "platform/console.h"

#include "thread_list/worker_thread.h"

namespace {
// A worker asked to stop returns within milliseconds; this is only a bound for one that does not.
constexpr unsigned long clean_stop_ms = 400;
}  // namespace

void close_one_thread(WorkerThread* thread)
{
    if (!thread)
        return;
    // The stop is asked for first; forced termination (which may kill the thread while it holds a
    // lock of the C library or of Xlib) is the fallback for a worker that does not answer.
    // A thread that never started, or has finished, gets the request once and is left.
    do {
        thread->active = false;
        thread->interrupt();
        thread->quit();
        if (!thread->wait(clean_stop_ms)) {
            console::err(QStringLiteral("close_one_thread: the thread did not stop within %1 ms, terminating it")
                             .arg(clean_stop_ms));
            thread->terminate();
            thread->wait();
        }
    } while (thread->isRunning());
    thread->joined();
}
