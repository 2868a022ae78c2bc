#include "util/thread_util.h"

#include "platform/console.h"

#include "thread_list/worker_thread.h"

namespace {
// A worker asked to stop returns within milliseconds; past this, one that does not is reported.
constexpr int clean_stop_ms = 400;
}  // namespace

void ask_to_stop(WorkerThread* thread)
{
    if (!thread)
        return;
    thread->active = false;
    thread->interrupt();
    thread->quit();
}

bool wait_until_stopped(WorkerThread* thread, QDeadlineTimer deadline)
{
    if (!thread)
        return true;
    if (!thread->wait(deadline))
        return false;
    thread->joined();
    return true;
}

void close_one_thread(WorkerThread* thread)
{
    if (!thread)
        return;
    // A thread that never started, or has finished, gets the request once and is left.
    ask_to_stop(thread);
    if (wait_until_stopped(thread, QDeadlineTimer(clean_stop_ms)))
        return;
    console::err(QStringLiteral("close_one_thread: the thread did not stop within %1 ms, still waiting for it")
                     .arg(clean_stop_ms));
    wait_until_stopped(thread, QDeadlineTimer(QDeadlineTimer::Forever));
}
