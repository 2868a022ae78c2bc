#pragma once
// Facts about the desktop the program runs on, and the few requests it makes of the window system,
// read and sent through X11 where there is one.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

namespace window_system {

// X11 window ids; 0 is no window.
using WindowId = quint64;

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

// True when the window manager blurs what lies behind a window that asks for it (it lists
// _KDE_NET_WM_BLUR_BEHIND_REGION among the hints it supports, as KWin does).
bool blur_behind_offered();
// Asks the window manager to blur what lies behind the whole window.
void ask_blur_behind(WindowId window);

// A monitor and its work area, both in physical pixels, as left, top, right (exclusive) and bottom
// (exclusive) edges.
struct MonitorInfo {
    QRect monitor;  // as a QRect: x = left, y = top, width = right - left, height = bottom - top
    QRect work_area;
};

// A monitor of the desktop in physical pixels, by the name the window system gives it (the output's,
// "HDMI-1", or the one a monitor was set up with).
struct Monitor {
    QString name;
    QRect geometry;
    bool primary = false;
};
// The monitors as the X server lists them (RandR 1.5 monitors, which include those set up with
// xrandr --setmonitor), or else Qt's screens.
std::vector<Monitor> monitors();

// The screen the panel docks on: its geometry in the program's logical pixels (global coordinates,
// as QScreen gives it: the top-left corner is the physical one, the size is divided by the scale
// factor), its monitor with the work area in physical pixels, the scale between the two, its name,
// and the other monitors' rectangles (physical), which the parked panel must keep clear of.
struct PrimaryScreen {
    PrimaryScreen() = default;
    PrimaryScreen(const QRect& logical, const MonitorInfo& physical) : geometry(logical), monitor(physical) {}
    QRect geometry;
    MonitorInfo monitor;
    qreal scale = 0;  // 0: monitor width / logical width
    QString name;
    std::vector<QRect> others;
    // Whether this is the monitor asked for by name (false: the primary stands in for one not there).
    bool found = true;
};
// The monitor named `name`; the primary one for an empty name or a name no monitor has now.
PrimaryScreen panel_screen(const QString& name);
PrimaryScreen primary_screen();

// Places one of our own top-level windows at a rectangle of physical pixels, exactly: Qt places a
// window at its logical geometry times the scale, rounded, which at a fractional scale can miss an
// edge by a pixel. Qt learns the new geometry from the window system as from any move. X11 only.
void place_window(WindowId window, const QRect& physical);

// The title as WM_NAME (type STRING) can carry it in this locale: itself where the locale is Latin-1 and
// holds it, else its ASCII characters, each run of others one space ("Vantor V2.1.1").
QByteArray legacy_title(const QString& title);
// Where the locale cannot hold the title (LC_ALL=C), sets WM_NAME and WM_ICON_NAME of the window to
// legacy_title(); elsewhere the toolkit's own stand.
void fix_legacy_title(WindowId window, const QString& title);

// The monitors as they stand, in a form to compare with an earlier one: one question to the X server,
// without the monitors' names. Empty without X11.
QByteArray monitor_layout();

// Xft.dpi as the desktop sets it in the X resources (RESOURCE_MANAGER), 0 where it is not set.
int resource_dpi();
// The X atom of a name (0 where the server has none): to tell which property an event is about.
quint32 atom_of(const char* name);

// A point in physical pixels (as the X server reports the pointer) in the program's logical
// coordinates, by the scale factor of the screen that holds it.
QPoint to_logical(const QPoint& physical);
// The other way: a point in logical coordinates in physical pixels.
QPoint to_physical(const QPoint& logical);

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
