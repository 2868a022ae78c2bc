#pragma once
// A quit ends within a bound whatever the X server, the session bus or a thread does meanwhile. The
// quit path arms the deadline as it begins; when the process is still there at the deadline (the
// toolkit waiting on a stopped X server as it closes its connection, say), the steps given here run on
// a thread of the deadline's own and the process ends at once with code 0. The steps must be safe from
// any thread while the GUI thread is stuck: removing files, not touching widgets.
#include <functional>

namespace quit_deadline {

// The steps that leave the files as a clean end does (the lock and the socket removed).
void set_steps(std::function<void()> steps);

// From now on the process ends within `ms` milliseconds; a second call changes nothing.
void arm(int ms);

// Runs the steps and ends the process at once with `code`, skipping every destructor: for a quit
// whose worker threads did not stop (destroying a thread still running would abort the process).
[[noreturn]] void end_now(int code);

// The end was reached by the normal way (main returns): the deadline is off, the steps forgotten.
void disarm();

}  // namespace quit_deadline
