#pragma once
// Tells when the window manager of an X11 desktop makes another window active: it names the active
// window in _NET_ACTIVE_WINDOW on the root window and changes it at each click into a window, at the
// desktop or another panel, at a key binding that switches windows. The panel, which the window
// manager does not manage, learns of such a click from the loss of the keyboard only where it had
// the keyboard; the root's property tells it also where a window manager kept the keyboard from it.
#include <QObject>
#include <functional>
#include <memory>

#include <xcb/xcb.h>

namespace x11_events {
class EventTap;
}

class X11ActiveWindowWatch : public QObject {
    Q_OBJECT

public:
    using WindowId = quint32;
    // Whether a window is one of the program's own (the panel, a box or window it opened).
    using OwnWindow = std::function<bool(WindowId)>;

    // On a connection and root window of the caller's (Qt's own for the program). Without `own`,
    // every window of the program's QWindows counts as its own.
    X11ActiveWindowWatch(xcb_connection_t* connection, quint32 root, OwnWindow own = {}, QObject* parent = nullptr);
    ~X11ActiveWindowWatch() override;

    // Reads the active window as it is now and follows its changes (the root's property changes are
    // asked for, beside whatever else the connection asked of the root). False without a window
    // manager that names the active window (no _NET_ACTIVE_WINDOW in _NET_SUPPORTED).
    bool start();

    // The decision: after `before` was active, `now` is, and `keyboard` has the input focus; does that
    // take the user elsewhere? Only a change to a window that is not the program's own: no window (0,
    // which a window manager names while an unmanaged window such as the panel has the keyboard) and
    // the same window named again are not; nor is a window named while the keyboard stays with the
    // program (GNOME names the window active before once its tray menu closes, though the panel that
    // the menu's entry brought in has the keyboard).
    static bool another_window_active(WindowId before, WindowId now, WindowId keyboard, const OwnWindow& own);

    // Takes a root property change from the connection's event stream; never consumes the event.
    void handle_event(const xcb_generic_event_t* event);

    WindowId active() const { return active_; }

signals:
    // Another window has become active.
    void focus_moved();

private:
    WindowId read_active() const;

    xcb_connection_t* connection_;
    quint32 root_;
    OwnWindow own_;
    quint32 atom_ = 0;
    WindowId active_ = 0;
    std::unique_ptr<x11_events::EventTap> tap_;  // our look at the events Qt reads
};
