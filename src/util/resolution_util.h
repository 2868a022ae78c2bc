#pragma once
// Screen metrics measured once at start-up, and the 200 ms horizontal slides of the panel.
#include <QRect>

#include "platform/window_system.h"

class MyPyQtForm;

struct Resolution {
    int desktop_width;
    int desktop_height;
    int taskbar_height;
};
// The metrics for a primary screen of the given logical geometry and the window system's answer for
// the monitor at (0, 0) (physical pixels): scaling = monitor right / logical width.
Resolution resolution_from(const QRect& logical_screen, const window_system::MonitorInfo& monitor);

// Fills desktop_width, desktop_height (logical pixels of the primary screen) and taskbar_height
// (the height of a bottom taskbar in logical pixels, cut toward zero; 0 for a taskbar on another edge).
void init_resolution(MyPyQtForm* main_window);

void in_animation(MyPyQtForm* main_window);
void out_animation(MyPyQtForm* main_window);
void start_animation(MyPyQtForm* main_window, int start_x, int start_y, int end_x, int end_y);
