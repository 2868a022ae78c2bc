#include "platform/window_system.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace window_system {
namespace {

std::function<MonitorInfo(const QPoint&)>& test_source()
{
    static std::function<MonitorInfo(const QPoint&)> s;
    return s;
}

// A display connection of our own, opened once and kept for the process.
Display* display()
{
    static Display* d = is_x11() ? XOpenDisplay(nullptr) : nullptr;
    return d;
}

QRect physical_geometry(const QScreen* screen, const QRect& logical)
{
    const qreal dpr = screen->devicePixelRatio();
    return QRect(qRound(logical.x() * dpr), qRound(logical.y() * dpr), qRound(logical.width() * dpr),
                 qRound(logical.height() * dpr));
}

// The work area the window manager publishes in _NET_WORKAREA, for the current desktop.
std::optional<QRect> published_work_area()
{
    Display* d = display();
    if (!d)
        return std::nullopt;
    const Window root = DefaultRootWindow(d);
    auto read_cardinals = [&](const char* name) -> std::vector<long> {
        Atom atom = XInternAtom(d, name, True);
        if (atom == None)
            return {};
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(d, root, atom, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            if (format == 32) {
                const long* longs = reinterpret_cast<const long*>(data);
                values.assign(longs, longs + count);
            }
            XFree(data);
        }
        return values;
    };
    const std::vector<long> area = read_cardinals("_NET_WORKAREA");
    if (area.size() < 4)
        return std::nullopt;
    const std::vector<long> current = read_cardinals("_NET_CURRENT_DESKTOP");
    size_t desktop = current.empty() ? 0 : static_cast<size_t>(current[0]);
    if (desktop * 4 + 3 >= area.size())
        desktop = 0;
    const long* a = &area[desktop * 4];
    return QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3]));
}

}  // namespace

bool is_x11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool compositing_manager_running()
{
    Display* d = display();
    if (!d)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(d));
    const Atom atom = XInternAtom(d, name.constData(), False);
    return XGetSelectionOwner(d, atom) != None;
}

MonitorInfo monitor_from_point(const QPoint& physical_point)
{
    if (test_source())
        return test_source()(physical_point);
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* chosen = QGuiApplication::primaryScreen();
    for (QScreen* s : screens) {
        if (physical_geometry(s, s->geometry()).contains(physical_point)) {
            chosen = s;
            break;
        }
    }
    if (!chosen)
        return {};
    MonitorInfo info;
    info.monitor = physical_geometry(chosen, chosen->geometry());
    const std::optional<QRect> published = published_work_area();
    info.work_area =
        published ? published->intersected(info.monitor) : physical_geometry(chosen, chosen->availableGeometry());
    if (info.work_area.isEmpty())
        info.work_area = info.monitor;
    return info;
}

void set_monitor_source_for_tests(std::function<MonitorInfo(const QPoint&)> source)
{
    test_source() = std::move(source);
}

}  // namespace window_system
