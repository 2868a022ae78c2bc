#pragma once
#include <QDeadlineTimer>
class WorkerThread;
// Asks the given worker thread (null is allowed) to stop, and returns at once.
void ask_to_stop(WorkerThread* thread);
// Waits until the thread (null is allowed) has finished, or the deadline has passed. True when it has
// finished (or never ran); a thread still running is left running: it is never terminated by force,
// which could end it inside a lock of the C library or of Xlib that the rest of the process then waits on.
bool wait_until_stopped(WorkerThread* thread, QDeadlineTimer deadline);
// Stops the thread (null is allowed) and returns only when it has finished. Said on standard error
// when the thread has not stopped within a moment; the quit path, which must end whatever a thread does,
// uses the two calls above.
void close_one_thread(WorkerThread* thread);
