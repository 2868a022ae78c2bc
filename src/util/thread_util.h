#pragma once
class WorkerThread;
// Stops the given worker thread (null is allowed) and returns only when it has finished.
void close_one_thread(WorkerThread* thread);
