#pragma once
// Where the panel docks (measured at start-up, at each slide-in and whenever the screens announce a
// change), and the 200 ms horizontal slides of the panel.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

#include "platform/window_system.h"

class QSequentialAnimationGroup;
class QWidget;

// What the dock keeps of the window it places and slides (the panel is one), and the little it asks
// of that window. The dock's functions below take it and nothing more.
class DockedWindow {
public:
    virtual ~DockedWindow() = default;

    // The dock in the program's logical pixels (measured again at each slide-in and when the screens
    // change): the panel's x when parked, its y (the work area's top), the monitor's height, what bars
    // take along its bottom, and the panel's height.
    int desktop_width = 0;
    int desktop_top = 0;
    int desktop_height = 0;
    int taskbar_height = 0;
    int panel_height = 0;
    // Where the panel stands in physical pixels, slid in and parked, the scale of its screen, and how
    // that screen's logical corner maps onto its monitor's.
    QRect dock_in_rect;
    QRect dock_parked_rect;
    int dock_edge_x = 0;  // the monitor's right edge, where a slide starts and ends
    double dock_scale = 1.0;
    QPoint dock_logical_origin;
    QPoint dock_monitor_origin;
    // The left edge the panel was last put at, in physical pixels.
    int placed_x = 0;
    // The monitor 显示在 names ("" for the primary), the one the panel docks on now, and whether that is
    // the one named (false while it is absent, and the primary stands in).
    QString screen_choice;
    QString dock_screen;
    bool dock_screen_found = true;
    // Under sway: the areas its outputs leave free of bars (the visible workspaces' rectangles), which
    // XWayland's work area knows nothing of; empty elsewhere.
    QList<QRect> compositor_free_areas;
    QSequentialAnimationGroup* group = nullptr;  // the slide under way or last run
    bool show_form = false;                      // the panel is in, or sliding in

    // The window itself, and its X11 window as it is now.
    virtual QWidget* docked_widget() = 0;
    virtual window_system::WindowId native_window() const = 0;
    // The tray icon's rectangle on the desktop in physical pixels, where a tray shows it and says where.
    virtual std::optional<QRect> tray_icon_rect() const = 0;
    // The monitor named `name` as window_system::panel_screen answers (the panel's through its services).
    virtual window_system::PrimaryScreen screen_named(const QString& name) const = 0;
    // The window was given a new height (panel_height): its content is laid out anew for it.
    virtual void fit_to_height() = 0;
    // Something a person should know about the screens (a new scale that needs a new start).
    virtual void tell_about_screens(const QString& text) = 0;
    // A slide in or out has just been asked for (show_form says which).
    virtual void panel_slid() = 0;
};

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
bool init_resolution(DockedWindow* main_window);
// Measures again and moves the panel where it belongs now, parked or slid in (a screen of another size
// or scale, a monitor added or gone, a bar that appeared): a slide under way goes on to the new place.
void remeasure_screen(DockedWindow* main_window);

// Follows the screens by what announces their changes, never by looking at them over and over: Qt's
// screen signals, RandR's notifications and the root window's properties (platform/x11_screen_watch).
// A change of resolution or scale, a monitor added or removed, the primary moved, a work area that
// changed: the panel docks anew within a second, parked or slid in. A monitor set up with
// xrandr --setmonitor raises no event: it is seen at the next of those events, and at each slide-in,
// which measures the screens before it places the panel. A new Xft.dpi is told.
void follow_screens(DockedWindow* main_window);

// Puts the panel's left edge at `physical_x` (at the dock's top, with its height), exactly where the
// window system allows it, else at the logical geometry nearest to it.
void place_panel(DockedWindow* main_window, int physical_x);

void in_animation(DockedWindow* main_window);
void out_animation(DockedWindow* main_window);
// A slide of the panel's left edge from start_x to end_x (physical pixels of the dock) in 200 ms.
void start_animation(DockedWindow* main_window, int start_x, int start_y, int end_x, int end_y);
