#include "util/resolution_util.h"

#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include "my_pyqt_form.h"
#include "platform/window_system.h"

Resolution resolution_from(const QRect& logical_screen, const window_system::MonitorInfo& monitor)
{
    Resolution r{logical_screen.x() + logical_screen.width(), logical_screen.y(), logical_screen.height(), 0,
                 logical_screen.height()};
    const int monitor_bottom = monitor.monitor.y() + monitor.monitor.height();
    const int work_bottom = monitor.work_area.y() + monitor.work_area.height();
    const double scaling = logical_screen.width() > 0 ? double(monitor.monitor.width()) / logical_screen.width() : 0.0;
    if (scaling <= 0)
        return r;
    // Only the bottom edges are compared: a taskbar on another edge gives 0. Cut toward zero.
    r.taskbar_height = int((monitor_bottom - work_bottom) / scaling);

    // Qt places a window at the rounded product of its logical position or size and the scale.
    const auto physical = [scaling](int logical) { return qRound(logical * scaling); };
    int parked = logical_screen.width();
    while (physical(parked) < monitor.monitor.width())
        ++parked;
    r.desktop_width = logical_screen.x() + parked;
    const int room = work_bottom - monitor.monitor.y();
    r.panel_height = r.desktop_height - r.taskbar_height;
    while (r.panel_height > 0 && physical(r.panel_height) > room)
        --r.panel_height;
    return r;
}

void init_resolution(MyPyQtForm* main_window)
{
    const window_system::PrimaryScreen primary = window_system::primary_screen();
    const Resolution r = resolution_from(primary.geometry, primary.monitor);
    main_window->desktop_width = r.desktop_width;
    main_window->desktop_top = r.desktop_top;
    main_window->desktop_height = r.desktop_height;
    main_window->taskbar_height = r.taskbar_height;
    main_window->panel_height = r.panel_height;
}

void remeasure_screen(MyPyQtForm* main_window)
{
    init_resolution(main_window);
    if (main_window->height() != main_window->panel_height)
        main_window->resize(main_window->width(), main_window->panel_height);
}

void start_animation(MyPyQtForm* main_window, int start_x, int start_y, int end_x, int end_y)
{
    delete main_window->group;  // stops and discards the previous slide
    main_window->group = new QSequentialAnimationGroup(main_window);
    auto* animation = new QPropertyAnimation(main_window, "geometry");
    main_window->group->addAnimation(animation);
    animation->setDuration(200);
    animation->setStartValue(QRect(start_x, start_y, main_window->width(), main_window->height()));
    animation->setEndValue(QRect(end_x, end_y, main_window->width(), main_window->height()));
    animation->setEasingCurve(QEasingCurve::Linear);
    main_window->group->start();
}

void in_animation(MyPyQtForm* main_window)
{
    main_window->show_form = true;
    remeasure_screen(main_window);
    const int top = main_window->desktop_top;
    start_animation(main_window, main_window->desktop_width, top, main_window->desktop_width - main_window->width(),
                    top);
}

void out_animation(MyPyQtForm* main_window)
{
    main_window->show_form = false;
    const int top = main_window->desktop_top;
    start_animation(main_window, main_window->desktop_width - main_window->width(), top, main_window->desktop_width,
                    top);
}
