#pragma once
// When the X server goes away (it crashed, the session ended without a signal), the toolkit ends the
// process with exit(1) from its event loop, and Xlib's default handler does the same for a connection
// of our own: no quit path runs. The steps given here run instead, once, on the GUI thread, before the
// process ends: what the quit path does to files (store what is kept, remove the lock and the socket).
#include <functional>

namespace x_gone {

// From now on, `steps` run when the process ends through a broken X connection, on the GUI thread. A
// worker thread whose Xlib connection broke first waits (2 s at most) for the GUI thread to find its
// own connection broken and end the process; when it does not (it may be waiting for that very thread
// to stop, in the quit path), `any_thread_steps` run on the worker instead (what is safe from any
// thread: removing files), and the process ends from there.
void on_x_gone(std::function<void()> steps, std::function<void()> any_thread_steps);

// The process ends through its own quit path from now on: the steps are not run.
void forget();

}  // namespace x_gone
