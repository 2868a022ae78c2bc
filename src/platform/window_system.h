#pragma once
// Facts about the desktop the program runs on, and the few requests it makes of the window system,
// read and sent through X11 where there is one.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace window_system {

// True on X11 (or XWayland) with a display connection.
bool is_x11();

// True in a Wayland session ($WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland), where X11 windows run
// through XWayland: the X server there sees neither the keys nor the clicks that go to Wayland windows.
// Usable before the application object exists.
bool wayland_session();

// Whether the X display named by $DISPLAY can be reached; without one, *reason says why. Usable before
// the application object exists.
bool x11_display_reachable(QString* reason);

// True when a compositing manager owns the _NET_WM_CM_S<n> selection of the default screen.
bool compositing_manager_running();

// A monitor and its work area, both in physical pixels, as left, top, right (exclusive) and bottom
// (exclusive) edges.
struct MonitorInfo {
    QRect monitor;  // as a QRect: x = left, y = top, width = right - left, height = bottom - top
    QRect work_area;
};

// The primary screen: its geometry in the program's logical pixels (global coordinates, as QScreen
// gives it: the top-left corner is the physical one, the size is divided by the scale factor) and
// its monitor with the work area in physical pixels.
struct PrimaryScreen {
    QRect geometry;
    MonitorInfo monitor;
};
PrimaryScreen primary_screen();

// Test seam: replaces the window system's answer until reset with an empty function.
void set_primary_screen_for_tests(std::function<PrimaryScreen()> source);

// A point in physical pixels (as the X server reports the pointer) in the program's logical
// coordinates, by the scale factor of the screen that holds it.
QPoint to_logical(const QPoint& physical);

// X11 window ids; 0 is no window.
using WindowId = quint64;

// The window that the window manager counts as active (_NET_ACTIVE_WINDOW), or, without one, the
// client window that holds the input focus. 0 when there is none, or when it is `own`.
WindowId active_window(WindowId own);

// Gives up the input focus that one of our own unmanaged windows took itself (the window manager did
// not give it, so it still counts another window as active). The focus goes to the ordinary
// application window under `physical_press`, the point where the user pressed a mouse button, if
// there is one; else to `previous` while it is still shown; else back to the window under the
// pointer. The window manager is asked to activate the chosen window as well, so that it and the X
// server agree on which window has the keyboard.
void hand_focus_back(std::optional<QPoint> physical_press, WindowId previous, WindowId own);

}  // namespace window_system
