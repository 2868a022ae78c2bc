/*
 * Takes Alt+1 as passive key grabs on the root window and turns the matching key presses into
 * pressed(). grab() reads the keymap for the Alt and lock bits, finds the keycodes that give 1 and
 * requests them with the modifier states needed; handle_event() later recognises the events by the
 * same masks and keycodes. alt_mask_, lock_masks_ and grabbed_codes_ therefore describe one grab
 * together, and the old grab has to be released before the masks are read anew.
 */
#include "platform/x11_hotkey_grab.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include "platform/x11_events.h"

namespace {

// The keysyms the grab is about (X11/keysymdef.h).
constexpr quint32 keysym_1 = 0x31;
constexpr quint32 keysym_kp_1 = 0xffb1;
constexpr quint32 keysym_num_lock = 0xff7f;
constexpr quint32 keysym_scroll_lock = 0xff14;
constexpr quint32 keysym_alt_l = 0xffe9;
constexpr quint32 keysym_alt_r = 0xffea;
constexpr quint8 bad_access = 10;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

X11HotkeyGrab::X11HotkeyGrab(xcb_connection_t* connection, quint32 root, QObject* parent)
    : QObject(parent), connection_(connection), root_(root)
{
}

X11HotkeyGrab::~X11HotkeyGrab()
{
    // The tap goes first, so it can pass no event to handle_event() that would take the grab again
    // while it is being released.
    tap_.reset();
    ungrab();
}

// Counts through the subsets of the distinct locks as bits of an integer. With base 0x08 and locks
// 0x10, 0x02 and 0, the zero is dropped and subsets 0 to 3 give 0x08, 0x18, 0x0a and 0x1a. A lock
// that shares a bit with base is left out, since base has that bit set already.
std::vector<quint16> X11HotkeyGrab::modifier_combinations(quint16 base, const std::vector<quint16>& locks)
{
    std::vector<quint16> distinct;
    for (quint16 lock : locks)
        if (lock && !(lock & base) && std::find(distinct.begin(), distinct.end(), lock) == distinct.end())
            distinct.push_back(lock);
    std::vector<quint16> combinations;
    for (unsigned subset = 0; subset < (1u << distinct.size()); ++subset) {
        quint16 state = base;
        for (size_t i = 0; i < distinct.size(); ++i)
            if (subset & (1u << i))
                state |= distinct[i];
        if (std::find(combinations.begin(), combinations.end(), state) == combinations.end())
            combinations.push_back(state);
    }
    return combinations;
}

void X11HotkeyGrab::read_modifiers()
{
    // Which modifier bit each of NumLock, ScrollLock and Alt sets: the keymap's modifier map says.
    // CapsLock is the Lock bit always.
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const quint8 min_code = setup->min_keycode, max_code = setup->max_keycode;
    ReplyPtr<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, min_code, quint8(max_code - min_code + 1)), nullptr),
        &std::free);
    ReplyPtr<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr), &std::free);
    quint16 num_lock = 0, scroll_lock = 0, alt = 0;
    if (mapping && modifiers) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int per_code = mapping->keysyms_per_keycode;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int per_modifier = modifiers->keycodes_per_modifier;
        // The rows are Shift, Lock, Control and Mod1 to Mod5, so modifier >= 3 accepts Alt just on
        // a Mod row; the first such row wins, and row 3 gives 1 << 3 = 0x08.
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int k = 0; k < per_modifier; ++k) {
                const xcb_keycode_t code = codes[modifier * per_modifier + k];
                // Unused slots of the modifier map hold keycode 0, which is below any valid
                // minimum and would index before the start of syms.
                if (code < min_code || code > max_code)
                    continue;
                for (int i = 0; i < per_code; ++i) {
                    const xcb_keysym_t sym = syms[(code - min_code) * per_code + i];
                    const quint16 bit = quint16(1u << modifier);
                    if (sym == keysym_num_lock)
                        num_lock = bit;
                    else if (sym == keysym_scroll_lock)
                        scroll_lock = bit;
                    else if ((sym == keysym_alt_l || sym == keysym_alt_r) && !alt && modifier >= 3)
                        alt = bit;
                }
            }
        }
    }
    if (alt)
        alt_mask_ = alt;
    // NumLock has to stay first: grab() takes it from index 0. A lock that was not found is stored
    // as 0.
    lock_masks_ = {num_lock, XCB_MOD_MASK_LOCK, scroll_lock};
}

X11HotkeyGrab::Outcome X11HotkeyGrab::grab()
{
    // ungrab() rebuilds the states from the current masks, so it has to run before
    // read_modifiers() replaces them; otherwise grabs under the old masks would be left behind.
    ungrab();
    if (!connection_ || xcb_connection_has_error(connection_))
        return Outcome::failed;
    read_modifiers();
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const quint8 min_code = setup->min_keycode, max_code = setup->max_keycode;
    ReplyPtr<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, min_code, quint8(max_code - min_code + 1)), nullptr),
        &std::free);
    if (!mapping)
        return Outcome::failed;
    // The keys that give "1" at any level (the digit row under any layout), and the keypad's 1,
    // which gives "1" only while NumLock is on.
    struct Key {
        quint8 code;
        bool keypad;
    };
    std::vector<Key> keys;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int per_code = mapping->keysyms_per_keycode;
    for (int code = min_code; code <= max_code; ++code) {
        bool digit = false, keypad = false;
        for (int i = 0; i < per_code; ++i) {
            const xcb_keysym_t sym = syms[(code - min_code) * per_code + i];
            digit = digit || sym == keysym_1;
            keypad = keypad || sym == keysym_kp_1;
        }
        if (digit || keypad)
            keys.push_back({quint8(code), !digit});
    }
    if (keys.empty())
        return Outcome::failed;
    const std::vector<quint16> combinations = modifier_combinations(alt_mask_, lock_masks_);
    const quint16 num_lock = lock_masks_[0];
    std::vector<std::pair<quint8, quint16>> taken;
    std::vector<xcb_void_cookie_t> cookies;
    for (const Key& key : keys) {
        for (quint16 state : combinations) {
            // With NumLock at 0x10 and CapsLock at 0x02, a keypad key is grabbed in 0x18 and 0x1a
            // but not in 0x08 and 0x0a, where it does not give 1.
            if (key.keypad && !(num_lock && (state & num_lock)))
                continue;
            // The 0 turns owner_events off, so the events are reported on root_, which
            // handle_event() tests for. Checked requests keep a refusal out of the event queue and
            // leave it for the loop below.
            cookies.push_back(
                xcb_grab_key_checked(connection_, 0, root_, state, key.code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            taken.emplace_back(key.code, state);
        }
    }
    Outcome outcome = Outcome::grabbed;
    // Each cookie is checked even after a refusal, so that each error is collected and freed; the
    // first one decides the outcome.
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            if (outcome == Outcome::grabbed)
                outcome = error->error_code == bad_access ? Outcome::held_elsewhere : Outcome::failed;
            std::free(error);
        }
    }
    // The list also holds the refused combinations; ungrabbing releases this client's grabs alone,
    // so another client's stay.
    if (outcome != Outcome::grabbed) {
        // All or none: a part of the combinations would make the hotkey work only sometimes.
        for (const auto& [code, state] : taken)
            xcb_ungrab_key(connection_, code, root_, state);
        xcb_flush(connection_);
        return outcome;
    }
    for (const Key& key : keys)
        grabbed_codes_.push_back(key.code);
    xcb_flush(connection_);
    return outcome;
}

void X11HotkeyGrab::ungrab()
{
    if (grabbed_codes_.empty() || !connection_ || xcb_connection_has_error(connection_)) {
        grabbed_codes_.clear();
        return;
    }
    for (quint8 code : grabbed_codes_)
        for (quint16 state : modifier_combinations(alt_mask_, lock_masks_))
            xcb_ungrab_key(connection_, code, root_, state);
    grabbed_codes_.clear();
    xcb_flush(connection_);
}

bool X11HotkeyGrab::handle_event(const xcb_generic_event_t* event)
{
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        // A new layout: the 1 key or the modifiers may sit elsewhere now.
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (grabbed() && mapping->request != XCB_MAPPING_POINTER)
            grab();
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != root_ ||
        std::find(grabbed_codes_.begin(), grabbed_codes_.end(), key->detail) == grabbed_codes_.end())
        return false;
    quint16 locks = 0;
    for (quint16 lock : lock_masks_)
        locks |= lock;
    // Pointer buttons held (the high bits) do not matter; the other modifiers must be Alt alone.
    const quint16 held = key->state & 0xff & quint16(~locks);
    // With lock bits 0x12, a state of 0x11a (a button, NumLock, CapsLock and Alt) leaves 0x08 and
    // matches; Shift added leaves 0x09 and does not.
    if (held != alt_mask_)
        return false;
    if (type == XCB_KEY_PRESS)
        emit pressed(key->time);
    // Releases are consumed as well but emit nothing, so Qt does not see a release without its
    // press.
    return true;
}

void X11HotkeyGrab::watch_application_events()
{
    if (tap_ || !QCoreApplication::instance())
        return;
    tap_ = std::make_unique<x11_events::EventTap>(
        [this](const xcb_generic_event_t* event) { return handle_event(event); });
}
