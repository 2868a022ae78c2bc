#pragma once
// When the X server goes away (it crashed, the session ended without a signal), the toolkit ends the
// process with exit(1) from its event loop, and Xlib's default handler does the same for a connection
// of our own: no quit path runs. The steps given here run instead, once, on the GUI thread, before the
// process ends: what the quit path does to files (store what is kept, remove the lock and the socket).
#include <functional>

namespace x_gone {

// From now on, `steps` run when the process ends through a broken X connection. A thread whose Xlib
// connection broke waits for the GUI thread to end the process.
void on_x_gone(std::function<void()> steps);

// The process ends through its own quit path from now on: the steps are not run.
void forget();

}  // namespace x_gone
