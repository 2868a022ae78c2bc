#pragma once
// The Alt+1 hotkey, recognised from the key presses and releases a global listener reports.
#include <atomic>

#include "platform/global_key_listener.h"

namespace hotkey {

// Process-wide and false at start; shared by every listener the process runs, so a restarted
// listener carries on with them. Only the two rules write them, on the listener's thread.
extern std::atomic_bool ALT;  // an Alt key is down
extern std::atomic_bool ONE;  // the 1 key is down and has not been used for a toggle yet

// Press rule: Alt sets ALT, 1 sets ONE; when both are set, ONE is cleared and the result is true:
// the hotkey fires. Every auto-repeated press of 1 under Alt thus fires again.
bool press_rule(KeyKind key);

// Release rule: releasing an Alt key clears ALT (even while the other Alt key is still down),
// releasing 1 clears ONE. Other keys leave both flags alone.
void release_rule(KeyKind key);

// The rule that fits the event; true when the hotkey fires.
inline bool on_key(KeyKind key, bool pressed)
{
    if (pressed)
        return press_rule(key);
    release_rule(key);
    return false;
}

}  // namespace hotkey
