#include "util/resolution_util.h"

#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>
#include <QSequentialAnimationGroup>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "module/panel_fit.h"
#include "my_pyqt_form.h"
#include "platform/window_system.h"
#include "util/logger.h"

namespace {

constexpr int slide_ms = 200;

// A logical position on the screen for a physical one, as Qt maps them: the screen's corner stays,
// offsets are divided by the scale.
int logical_x(const MyPyQtForm* m, int physical_x)
{
    return m->dock_logical_origin.x() + qRound((physical_x - m->dock_monitor_origin.x()) / m->dock_scale);
}

// The tray icon's rectangle on the desktop in physical pixels, where the tray says where it is.
std::optional<QRect> tray_icon_rect(const MyPyQtForm* m)
{
    if (!m->tray_icon || !m->tray_icon->isVisible())
        return std::nullopt;
    const QRect logical = m->tray_icon->geometry();
    if (logical.isEmpty())
        return std::nullopt;
    const QPoint corner = window_system::to_physical(logical.topLeft());
    const QPoint far = window_system::to_physical(logical.bottomRight() + QPoint(1, 1));
    return QRect(corner, far - QPoint(1, 1));
}

// Re-docks the panel shortly after any sign that the screens changed: Qt's screen signals, and a look
// at the monitors twice a second (a monitor set up with xrandr --setmonitor raises no event). A new
// Xft.dpi is seen as the X resources change (a property of the root window).
class ScreenFollower : public QObject, public QAbstractNativeEventFilter {
public:
    explicit ScreenFollower(MyPyQtForm* m) : QObject(m), m_(m)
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
        layout_ = window_system::monitor_layout();
        // Twice a second: a change is followed within a second, at one short question to the X server.
        look_.setTimerType(Qt::CoarseTimer);
        look_.setInterval(500);
        connect(&look_, &QTimer::timeout, this, [this] {
            QByteArray now = window_system::monitor_layout();
            if (now != layout_) {
                layout_ = std::move(now);
                soon();
            }
        });
        if (window_system::is_x11()) {
            look_.start();
            dpi_ = window_system::resource_dpi();
            resources_ = window_system::atom_of("RESOURCE_MANAGER");
            qApp->installNativeEventFilter(this);
        }
    }
    ~ScreenFollower() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, long*) override
    {
        if (type != "xcb_generic_event_t" || !resources_)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == resources_)
            QTimer::singleShot(0, this, [this] { scale_told(); });
        return false;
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
        const QString text = QStringLiteral("显示缩放已改为 %1 dpi: 重新启动面板后按新的缩放显示").arg(dpi);
        if (m_->info_logger)
            m_->info_logger->info(text);
        if (m_->tray_icon && m_->tray_icon->isVisible())
            m_->tray_icon->showMessage(m_->app_name, text);
    }

    MyPyQtForm* m_;
    QTimer redock_;
    QTimer look_;
    QByteArray layout_;
    int dpi_ = 0;
    quint32 resources_ = 0;
};

}  // namespace

void follow_screens(MyPyQtForm* main_window) { new ScreenFollower(main_window); }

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

bool init_resolution(MyPyQtForm* main_window)
{
    MyPyQtForm* m = main_window;
    window_system::PrimaryScreen screen = window_system::panel_screen(m->screen_choice);
    // Where the compositor says what its bars leave free (sway), that is the work area.
    for (const QRect& free : m->compositor_free_areas) {
        if (screen.monitor.monitor.contains(free.center())) {
            const QRect both = screen.monitor.work_area.intersected(free);
            if (!both.isEmpty())
                screen.monitor.work_area = both;
            break;
        }
    }
    const Resolution r = resolution_from(screen, m->width() > 0 ? m->width() : 400, tray_icon_rect(m));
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

void place_panel(MyPyQtForm* main_window, int physical_x)
{
    MyPyQtForm* m = main_window;
    const QRect target(physical_x, m->dock_in_rect.y(), m->dock_in_rect.width(), m->dock_in_rect.height());
    const int logical_top = m->desktop_top;
    if (m->height() != m->panel_height) {
        m->resize(m->width(), m->panel_height);
        panel_fit::fit(m);
    }
    m->placed_x = physical_x;
    if (window_system::is_x11() && m->testAttribute(Qt::WA_WState_Created) && m->windowHandle() &&
        m->windowHandle()->handle()) {
        window_system::place_window(m->native_window(), target);
        return;
    }
    m->move(logical_x(m, physical_x), logical_top);
}

void remeasure_screen(MyPyQtForm* main_window)
{
    MyPyQtForm* m = main_window;
    if (!init_resolution(m) && m->height() == m->panel_height)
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

void start_animation(MyPyQtForm* main_window, int start_x, int start_y, int end_x, int end_y)
{
    Q_UNUSED(start_y)
    Q_UNUSED(end_y)
    MyPyQtForm* m = main_window;
    delete m->group;  // stops and discards the previous slide
    m->group = new QSequentialAnimationGroup(m);
    auto* animation = new QVariantAnimation(m->group);
    m->group->addAnimation(animation);
    animation->setDuration(slide_ms);
    animation->setStartValue(start_x);
    animation->setEndValue(end_x);
    animation->setEasingCurve(QEasingCurve::Linear);
    QObject::connect(animation, &QVariantAnimation::valueChanged, m,
                     [m](const QVariant& x) { place_panel(m, x.toInt()); });
    place_panel(m, start_x);
    m->group->start();
}

void in_animation(MyPyQtForm* main_window)
{
    MyPyQtForm* m = main_window;
    m->show_form = true;
    m->panel_slid();
    init_resolution(m);
    // From the monitor's right edge, also when the panel parks beyond another monitor.
    start_animation(m, m->dock_edge_x, m->dock_in_rect.y(), m->dock_in_rect.x(), m->dock_in_rect.y());
}

void out_animation(MyPyQtForm* main_window)
{
    MyPyQtForm* m = main_window;
    m->show_form = false;
    m->panel_slid();
    // From the slid-in position, also when a slide in has only begun.
    const int edge = m->dock_edge_x;
    start_animation(m, m->dock_in_rect.x(), m->dock_in_rect.y(), edge, m->dock_in_rect.y());
    if (edge != m->dock_parked_rect.x()) {
        // Beyond the other monitor once it has left this one.
        QObject::connect(m->group, &QAbstractAnimation::finished, m, [m] {
            if (!m->show_form)
                place_panel(m, m->dock_parked_rect.x());
        });
    }
}
