#include "thread_list/hotkey_rules.h"

namespace hotkey {

std::atomic_bool ALT{false};
std::atomic_bool ONE{false};

bool press_rule(KeyKind key)
{
    if (key == KeyKind::alt)
        ALT = true;
    if (key == KeyKind::one)
        ONE = true;
    if (ALT && ONE) {
        ONE = false;
        return true;
    }
    return false;
}

void release_rule(KeyKind key)
{
    if (key == KeyKind::alt)
        ALT = false;
    if (key == KeyKind::one)
        ONE = false;
}

}  // namespace hotkey
