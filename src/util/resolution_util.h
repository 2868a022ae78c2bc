#pragma once
// Where the panel docks (measured at start-up, at each slide-in and whenever the screens change), and
// the 200 ms horizontal slides of the panel.
#include <QRect>
#include <optional>

#include "platform/window_system.h"

class MyPyQtForm;

struct Resolution {
    // In the program's logical pixels, as the panel's fields keep them:
    int desktop_width;   // the panel's x when parked
    int desktop_top;     // the panel's y: the top of the work area on its monitor
    int desktop_height;  // the monitor's height
    int taskbar_height;  // what bars take along the monitor's bottom edge, cut toward zero
    int panel_height;    // the panel's height: enough logical pixels to fill in_rect's height
    // Where the panel stands, exactly, in physical pixels: slid in, its right edge is the work area's
    // (the monitor's, unless a bar stands along that edge) and its top and bottom the work area's (less
    // a tray icon's strip that it would cover); parked, it lies beyond the monitor's right edge, or
    // beyond every monitor where another one lies there. A slide starts and ends at the monitor's right
    // edge, slide_edge.
    QRect in_rect;
    QRect parked_rect;
    int slide_edge;
    double scale;  // physical pixels per logical one
};

// The dock on a screen (its logical geometry, its monitor and work area in physical pixels) for a
// panel `panel_width` logical pixels wide. A tray icon's rectangle (physical) that the panel slid in
// would cover is left free: the panel then starts below it (an icon in the monitor's upper half) or
// ends above it.
Resolution resolution_from(const window_system::PrimaryScreen& screen, int panel_width,
                           std::optional<QRect> tray_icon = std::nullopt);

// Measures the panel's screen (the one 显示在 names, else the primary) and fills the panel's dock
// fields; the panel's logical size follows. Returns whether the dock changed.
bool init_resolution(MyPyQtForm* main_window);
// Measures again and moves the panel where it belongs now, parked or slid in (a screen of another size
// or scale, a monitor added or gone, a bar that appeared): a slide under way goes on to the new place.
void remeasure_screen(MyPyQtForm* main_window);

// Follows the screens: a change of resolution or scale, a monitor added or removed (also one set up
// with xrandr --setmonitor, which the X server announces to nobody), the primary moved, a work area
// that changed: the panel docks anew within a second, parked or slid in.
void follow_screens(MyPyQtForm* main_window);

// Puts the panel's left edge at `physical_x` (at the dock's top, with its height), exactly where the
// window system allows it, else at the logical geometry nearest to it.
void place_panel(MyPyQtForm* main_window, int physical_x);

void in_animation(MyPyQtForm* main_window);
void out_animation(MyPyQtForm* main_window);
// A slide of the panel's left edge from start_x to end_x (physical pixels of the dock) in 200 ms.
void start_animation(MyPyQtForm* main_window, int start_x, int start_y, int end_x, int end_y);
