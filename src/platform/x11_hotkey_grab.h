#pragma once
// Alt+1 as a global shortcut of our own: a passive grab of the key on the root window, so that the
// X server hands the press to us alone and the program in front never sees it. The grab is taken
// for Alt+1 with every combination of the lock modifiers (NumLock, CapsLock, ScrollLock), which X
// counts as modifiers like any other: without them, Alt+1 with NumLock on would not match.
//
// Only one client can hold a grab of a key combination: where another holds Alt+1 already (a desktop
// shortcut bound to `vantor-desktop-tool --toggle`, say), the server refuses ours (BadAccess) and the
// grab says so; the press then is that client's, and the panel must not also act on it.
#include <QObject>
#include <QtGlobal>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

namespace x11_events {
class EventTap;
}

class X11HotkeyGrab : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        grabbed,         // the press comes to us alone
        held_elsewhere,  // another client holds Alt+1: the grab was refused
        failed,          // no keyboard mapping with a 1 key, or another error of the server
    };

    // On a connection and root window of the caller's (Qt's own for the program).
    X11HotkeyGrab(xcb_connection_t* connection, quint32 root, QObject* parent = nullptr);
    ~X11HotkeyGrab() override;

    // Takes the grab of Alt+1 with each lock combination on every key that gives "1"; all or none:
    // where one combination is refused, those taken are released again.
    Outcome grab();
    void ungrab();
    bool grabbed() const { return !grabbed_codes_.empty(); }

    // Takes the key events of the grab from the connection's event stream; true when the event was
    // one of them (it is then the grab's and no other handler's).
    bool handle_event(const xcb_generic_event_t* event);

    // Every modifier state a grab must cover for `base`: base with each subset of the lock masks.
    // A lock mask of 0 (a lock the keymap lacks) or one equal to another adds no combination.
    static std::vector<quint16> modifier_combinations(quint16 base, const std::vector<quint16>& locks);

    // Installs a filter on the application's native events that passes this grab's events to it.
    void watch_application_events();

signals:
    // Alt+1 was pressed, at this X server time (each press; an auto-repeat too, as the listener does).
    void pressed(quint32 time);

private:
    void read_modifiers();

    xcb_connection_t* connection_;
    quint32 root_;
    quint16 alt_mask_ = 0x08;  // Mod1, where the keymap does not say otherwise
    std::vector<quint16> lock_masks_;
    std::vector<quint8> grabbed_codes_;
    std::unique_ptr<x11_events::EventTap> tap_;  // our look at the events Qt reads
};
