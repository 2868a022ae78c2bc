#pragma once
// A quit ends within a bound whatever the X server, the session bus or a thread does meanwhile. The
// deadline is armed the moment a quit is asked (from the signal handler of SIGTERM itself, so also while
// the GUI thread waits on a stopped X server); when the process is still there at the deadline, the
// steps given here run on the deadline's own thread and the process ends at once with code 0. The
// steps must be safe from any thread while the GUI thread is stuck: removing files, a line in the log.
#include <functional>

namespace quit_deadline {

// Starts the deadline's thread, asleep until arm(), with the deadline in ms and the steps that leave
// the files as a clean end does (the lock and the socket removed). The program calls it as it starts;
// without it (a test of the panel's own), arm() does nothing.
void start(int ms, std::function<void()> steps);

// Replaces the steps (empty: nothing left to do).
void set_steps(std::function<void()> steps);

// From now on the process ends within the deadline; a second call changes nothing. Async-signal-safe.
void arm();

// The end line is in the log: the steps need not write it.
void note_end_written();
bool end_written();

// Runs the steps and ends the process at once with `code`, skipping every destructor: for a quit
// whose worker threads did not stop (destroying a thread still running would abort the process).
[[noreturn]] void end_now(int code);

// The end was reached by the normal way (main returns): the deadline is off, the steps forgotten.
void disarm();

}  // namespace quit_deadline
