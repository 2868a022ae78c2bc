#include "util/resolution_util.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSequentialAnimationGroup>

#include "my_pyqt_form.h"
#include "platform/window_system.h"

void init_resolution(MyPyQtForm* main_window)
{
    const QRect screen = QGuiApplication::screens().value(0)->geometry();
    main_window->desktop_width = screen.width();
    main_window->desktop_height = screen.height();

    const window_system::MonitorInfo info = window_system::monitor_from_point(QPoint(0, 0));
    const int monitor_right = info.monitor.x() + info.monitor.width();
    const int monitor_bottom = info.monitor.y() + info.monitor.height();
    const int work_bottom = info.work_area.y() + info.work_area.height();
    const double scaling = double(monitor_right) / main_window->desktop_width;
    main_window->taskbar_height = scaling > 0 ? int((monitor_bottom - work_bottom) / scaling) : 0;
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
    start_animation(main_window, main_window->desktop_width, 0, main_window->desktop_width - main_window->width(), 0);
}

void out_animation(MyPyQtForm* main_window)
{
    main_window->show_form = false;
    start_animation(main_window, main_window->desktop_width - main_window->width(), 0, main_window->desktop_width, 0);
}
