#include "util/resolution_util.h"

#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include "my_pyqt_form.h"
#include "platform/window_system.h"

Resolution resolution_from(const QRect& logical_screen, const window_system::MonitorInfo& monitor)
{
    Resolution r{logical_screen.x() + logical_screen.width(), logical_screen.y(), logical_screen.height(), 0};
    const int monitor_bottom = monitor.monitor.y() + monitor.monitor.height();
    const int work_bottom = monitor.work_area.y() + monitor.work_area.height();
    const double scaling = logical_screen.width() > 0 ? double(monitor.monitor.width()) / logical_screen.width() : 0.0;
    // Only the bottom edges are compared: a taskbar on another edge gives 0. Cut toward zero.
    if (scaling > 0)
        r.taskbar_height = int((monitor_bottom - work_bottom) / scaling);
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
