#pragma once
// Screen metrics measured at start-up (the work area again at each slide-in), and the 200 ms horizontal
// slides of the panel.
#include <QRect>

#include "platform/window_system.h"

class MyPyQtForm;

struct Resolution {
    int desktop_width;   // the primary screen's right edge: the panel's x when parked
    int desktop_top;     // the primary screen's top edge: the panel's y
    int desktop_height;  // the primary screen's height
    int taskbar_height;
    // The panel's height: from the screen's top down to the work area's bottom, the tallest whose
    // bottom edge, in physical pixels, does not pass the work area's (at a fractional scale the cut
    // taskbar height alone can leave it one pixel over the taskbar).
    int panel_height;
};
// The metrics for a primary screen of the given logical geometry and its monitor (physical pixels):
// scaling = monitor width / logical width, and the height of a taskbar along the monitor's bottom
// edge in logical pixels, cut toward zero (0 for a taskbar on another edge). The screen may lie
// anywhere on the desktop: right of another, below one. desktop_width is the first logical x that lies
// wholly beyond the monitor's right edge once scaled, so that no column of the parked panel shows.
Resolution resolution_from(const QRect& logical_screen, const window_system::MonitorInfo& monitor);

// Fills desktop_width, desktop_top, desktop_height and taskbar_height from the primary screen.
void init_resolution(MyPyQtForm* main_window);
// Measures the primary screen again (a taskbar that appeared, moved or went since start-up; a screen
// of another size or scale) and makes the panel as tall as its work area. The slide in starts from the
// new parked x and ends flush with the screen's right edge as it is now.
void remeasure_screen(MyPyQtForm* main_window);

void in_animation(MyPyQtForm* main_window);
void out_animation(MyPyQtForm* main_window);
void start_animation(MyPyQtForm* main_window, int start_x, int start_y, int end_x, int end_y);
