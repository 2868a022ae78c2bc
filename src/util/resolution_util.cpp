#include "util/resolution_util.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/window_system.h"
#include "platform/x11_screen_watch.h"

namespace {

constexpr int slide_ms = 200;

// A logical position on the screen for a physical one, as Qt maps them: the screen's corner stays,
// offsets are divided by the scale.
int logical_x(const DockedWindow* m, int physical_x)
{
    return m->dock_logical_origin.x() + qRound((physical_x - m->dock_monitor_origin.x()) / m->dock_scale);
}

// Re-docks the panel shortly after any sign that the screens changed: Qt's screen signals, RandR's
// notifications and a new work area (X11ScreenWatch). Nothing looks at the screens in between: a
// monitor set up with xrandr --setmonitor is read at the next slide-in (in_animation) or event. A new
// Xft.dpi is seen as the X resources change.
class ScreenFollower : public QObject {
public:
    explicit ScreenFollower(DockedWindow* m) : QObject(m->docked_widget()), m_(m)
    {
        redock_.setSingleShot(true);
        redock_.setInterval(50);
        connect(&redock_, &QTimer::timeout, this, [this] { remeasure_screen(m_); });
        for (QScreen* screen : QGuiApplication::screens())
            watch(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watch(screen);
            soon();
        });
        connect(qApp, &QGuiApplication::screenRemoved, this, [this] { soon(); });
        connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { soon(); });
        if (window_system::is_x11()) {
            dpi_ = window_system::resource_dpi();
            auto* x11 = new X11ScreenWatch(this);
            connect(
                x11, &X11ScreenWatch::screens_changed, this, [this] { soon(); }, Qt::QueuedConnection);
            connect(
                x11, &X11ScreenWatch::resources_changed, this, [this] { scale_told(); }, Qt::QueuedConnection);
        }
    }

private:
    void watch(QScreen* screen)
    {
        connect(screen, &QScreen::geometryChanged, this, [this] { soon(); });
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { soon(); });
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { soon(); });
    }
    void soon()
    {
        if (!redock_.isActive())
            redock_.start();
    }
    // Qt 5 keeps the scale it started with: a new Xft.dpi shows only after a new start. The panel
    // still docks exactly at its own scale, and says once per change what to do.
    void scale_told()
    {
        const int dpi = window_system::resource_dpi();
        if (dpi == dpi_)
            return;
        dpi_ = dpi;
        m_->tell_about_screens(QStringLiteral("显示缩放已改为 %1 dpi: 重新启动面板后按新的缩放显示").arg(dpi));
    }

    DockedWindow* m_;
    QTimer redock_;
    int dpi_ = 0;
};

}  // namespace

void follow_screens(DockedWindow* main_window) { new ScreenFollower(main_window); }

Resolution resolution_from(const window_system::PrimaryScreen& screen, int panel_width, std::optional<QRect> tray_icon)
{
    const QRect& logical_screen = screen.geometry;
    const QRect& monitor = screen.monitor.monitor;
    QRect work = screen.monitor.work_area.intersected(monitor);
    if (work.isEmpty())
        work = monitor;
    double scale = screen.scale;
    if (scale <= 0)
        scale = logical_screen.width() > 0 ? double(monitor.width()) / logical_screen.width() : 1.0;
    if (scale <= 0)
        scale = 1.0;

    const int width = qRound(panel_width * scale);
    const int right = work.x() + work.width();
    const int monitor_right = monitor.x() + monitor.width();
    int top = work.y();
    int bottom = work.y() + work.height();
    // A tray that reserves no room: the strip of its icon stays free, so that the click which takes the
    // panel out can be made.
    if (tray_icon && tray_icon->intersects(QRect(right - width, top, width, bottom - top))) {
        if (tray_icon->center().y() < (top + bottom) / 2)
            top = qMin(bottom - 1, tray_icon->y() + tray_icon->height());
        else
            bottom = qMax(top + 1, tray_icon->y());
    }

    Resolution r{};
    r.scale = scale;
    r.in_rect = QRect(right - width, top, width, bottom - top);
    r.parked_rect = QRect(monitor_right, top, width, bottom - top);
    r.slide_edge = monitor_right;
    // Right of this monitor lies another one: the parked panel keeps beyond them all.
    for (const QRect& other : screen.others) {
        if (other.intersects(r.parked_rect)) {
            int far_right = monitor_right;
            for (const QRect& o : screen.others)
                far_right = qMax(far_right, o.x() + o.width());
            r.parked_rect.moveLeft(far_right);
            break;
        }
    }
    r.desktop_width = logical_screen.x() + qRound((r.parked_rect.x() - monitor.x()) / scale);
    r.desktop_top = logical_screen.y() + qRound((top - monitor.y()) / scale);
    r.desktop_height = logical_screen.height();
    r.taskbar_height = int((monitor.y() + monitor.height() - (work.y() + work.height())) / scale);
    r.panel_height = int(std::ceil((bottom - top) / scale - 1e-9));
    return r;
}

bool init_resolution(DockedWindow* main_window)
{
    DockedWindow* m = main_window;
    window_system::PrimaryScreen screen = m->screen_named(m->screen_choice);
    // Where the compositor says what its bars leave free (sway), that is the work area.
    for (const QRect& free : m->compositor_free_areas) {
        if (screen.monitor.monitor.contains(free.center())) {
            const QRect both = screen.monitor.work_area.intersected(free);
            if (!both.isEmpty())
                screen.monitor.work_area = both;
            break;
        }
    }
    const int width = m->docked_widget()->width();
    const Resolution r = resolution_from(screen, width > 0 ? width : 400, m->tray_icon_rect());
    const bool changed = r.in_rect != m->dock_in_rect || r.parked_rect != m->dock_parked_rect ||
                         r.scale != m->dock_scale || screen.name != m->dock_screen;
    m->desktop_width = r.desktop_width;
    m->desktop_top = r.desktop_top;
    m->desktop_height = r.desktop_height;
    m->taskbar_height = r.taskbar_height;
    m->panel_height = r.panel_height;
    m->dock_in_rect = r.in_rect;
    m->dock_parked_rect = r.parked_rect;
    m->dock_edge_x = r.slide_edge;
    m->dock_scale = r.scale;
    m->dock_screen = screen.name;
    m->dock_screen_found = screen.found;
    m->dock_logical_origin = screen.geometry.topLeft();
    m->dock_monitor_origin = screen.monitor.monitor.topLeft();
    return changed;
}

void place_panel(DockedWindow* main_window, int physical_x)
{
    DockedWindow* m = main_window;
    const QRect target(physical_x, m->dock_in_rect.y(), m->dock_in_rect.width(), m->dock_in_rect.height());
    const int logical_top = m->desktop_top;
    QWidget* w = m->docked_widget();
    if (w->height() != m->panel_height) {
        w->resize(w->width(), m->panel_height);
        m->fit_to_height();
    }
    m->placed_x = physical_x;
    if (window_system::is_x11() && w->testAttribute(Qt::WA_WState_Created) && w->windowHandle() &&
        w->windowHandle()->handle()) {
        window_system::place_window(m->native_window(), target);
        return;
    }
    w->move(logical_x(m, physical_x), logical_top);
}

void remeasure_screen(DockedWindow* main_window)
{
    DockedWindow* m = main_window;
    if (!init_resolution(m) && m->docked_widget()->height() == m->panel_height)
        return;
    const bool sliding = m->group && m->group->state() == QAbstractAnimation::Running;
    if (sliding) {
        // The slide starts again toward its new end.
        if (m->show_form)
            in_animation(m);
        else
            out_animation(m);
        return;
    }
    place_panel(m, m->show_form ? m->dock_in_rect.x() : m->dock_parked_rect.x());
}

void start_animation(DockedWindow* main_window, int start_x, int start_y, int end_x, int end_y)
{
    Q_UNUSED(start_y)
    Q_UNUSED(end_y)
    DockedWindow* m = main_window;
    delete m->group;  // stops and discards the previous slide
    m->group = new QSequentialAnimationGroup(m->docked_widget());
    auto* animation = new QVariantAnimation(m->group);
    m->group->addAnimation(animation);
    animation->setDuration(slide_ms);
    animation->setStartValue(start_x);
    animation->setEndValue(end_x);
    animation->setEasingCurve(QEasingCurve::Linear);
    QObject::connect(animation, &QVariantAnimation::valueChanged, m->docked_widget(),
                     [m](const QVariant& x) { place_panel(m, x.toInt()); });
    place_panel(m, start_x);
    m->group->start();
}

void in_animation(DockedWindow* main_window)
{
    DockedWindow* m = main_window;
    m->show_form = true;
    m->panel_slid();
    init_resolution(m);
    // From the monitor's right edge, also when the panel parks beyond another monitor.
    start_animation(m, m->dock_edge_x, m->dock_in_rect.y(), m->dock_in_rect.x(), m->dock_in_rect.y());
}

void out_animation(DockedWindow* main_window)
{
    DockedWindow* m = main_window;
    m->show_form = false;
    m->panel_slid();
    // From the slid-in position, also when a slide in has only begun.
    const int edge = m->dock_edge_x;
    start_animation(m, m->dock_in_rect.x(), m->dock_in_rect.y(), edge, m->dock_in_rect.y());
    if (edge != m->dock_parked_rect.x()) {
        // Beyond the other monitor once it has left this one.
        QObject::connect(m->group, &QAbstractAnimation::finished, m->docked_widget(), [m] {
            if (!m->show_form)
                place_panel(m, m->dock_parked_rect.x());
        });
    }
}
