#pragma once
// Facts about the desktop the program runs on, read from the X11 window system where there is one.
#include <QRect>
#include <functional>
#include <optional>

namespace window_system {

// True on X11 (or XWayland) with a display connection.
bool is_x11();

// True when a compositing manager owns the _NET_WM_CM_S<n> selection of the default screen.
bool compositing_manager_running();

// The monitor that contains a point, and its work area, both in physical pixels, as
// left, top, right (exclusive) and bottom (exclusive) edges.
struct MonitorInfo {
    QRect monitor;  // as a QRect: x = left, y = top, width = right - left, height = bottom - top
    QRect work_area;
};
MonitorInfo monitor_from_point(const QPoint& physical_point);

// Test seam: replaces the window system's answer until reset with an empty function.
void set_monitor_source_for_tests(std::function<MonitorInfo(const QPoint&)> source);

}  // namespace window_system
