#include "platform/window_system.h"

#include <langinfo.h>
#include <QGuiApplication>
#include <QScreen>
#include <QTextCodec>
#include <QX11Info>
#include <QtMath>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/xcb.h>

namespace window_system {
namespace {

// A display connection of our own, opened once and kept for the process.
Display* display()
{
    static Display* d = is_x11() ? XOpenDisplay(nullptr) : nullptr;
    return d;
}

// A screen's rectangle in physical pixels. Qt keeps a screen's top-left corner where the window
// system puts it and divides only the size (and the offsets within the screen) by the scale factor.
QRect physical_geometry(const QScreen* screen, const QRect& logical)
{
    const qreal dpr = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    const QPoint offset = logical.topLeft() - origin;
    return QRect(origin + QPoint(qRound(offset.x() * dpr), qRound(offset.y() * dpr)),
                 QSize(qRound(logical.width() * dpr), qRound(logical.height() * dpr)));
}

Atom atom(Display* d, const char* name, bool only_if_exists = true)
{
    return XInternAtom(d, name, only_if_exists ? True : False);
}

// The 32-bit items of a window property (CARDINAL, WINDOW, ATOM ...), or none.
std::vector<unsigned long> property_items(Display* d, Window w, const char* name, Atom type)
{
    const Atom property = atom(d, name);
    std::vector<unsigned long> values;
    if (property == None)
        return values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            // Xlib hands 32-bit items over as longs.
            const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

// The work area the window manager publishes in _NET_WORKAREA, for the current desktop.
std::optional<QRect> published_work_area()
{
    Display* d = display();
    if (!d)
        return std::nullopt;
    const Window root = DefaultRootWindow(d);
    const std::vector<unsigned long> area = property_items(d, root, "_NET_WORKAREA", XA_CARDINAL);
    if (area.size() < 4)
        return std::nullopt;
    const std::vector<unsigned long> current = property_items(d, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    size_t desktop = current.empty() ? 0 : static_cast<size_t>(current[0]);
    if (desktop * 4 + 3 >= area.size())
        desktop = 0;
    const unsigned long* a = &area[desktop * 4];
    return QRect(int(long(a[0])), int(long(a[1])), int(a[2]), int(a[3]));
}

bool has_property(Display* d, Window w, Atom property)
{
    if (property == None)
        return false;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, w, property, 0, 0, False, AnyPropertyType, &actual, &format, &count,
                                          &after, &data) == Success &&
                       actual != None;
    if (data)
        XFree(data);
    return found;
}

// The client window inside a top-level window: the window itself or the first descendant that the
// window manager marked with WM_STATE. Breadth first, as clients sit right under their frames.
Window client_of(Display* d, Window top)
{
    const Atom wm_state = atom(d, "WM_STATE");
    if (wm_state == None)
        return 0;
    std::vector<Window> level{top};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window w : level) {
            if (has_property(d, w, wm_state))
                return w;
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int n = 0;
            if (XQueryTree(d, w, &root, &parent, &children, &n) && children) {
                next.insert(next.end(), children, children + n);
                XFree(children);
            }
        }
        level.swap(next);
    }
    return 0;
}

// The top-level window (a child of the root) that holds w.
Window top_level_of(Display* d, Window w)
{
    const Window root_window = DefaultRootWindow(d);
    for (int depth = 0; depth < 64 && w && w != root_window; ++depth) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n))
            return 0;
        if (children)
            XFree(children);
        if (parent == root_window)
            return w;
        w = parent;
    }
    return 0;
}

bool is_viewable(Display* d, Window w)
{
    XWindowAttributes attributes;
    return w && XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable;
}

// A window a person works in: not a dock (a panel or tray), not the desktop, and one that takes the
// keyboard when it is given it (its input hint). A window that only takes the focus itself when asked
// (input hint off, WM_TAKE_FOCUS) may decline, as a window manager's own task bar does, and would
// leave the keyboard nowhere.
bool takes_focus(Display* d, Window client)
{
    const Atom dock = atom(d, "_NET_WM_WINDOW_TYPE_DOCK");
    const Atom desktop = atom(d, "_NET_WM_WINDOW_TYPE_DESKTOP");
    for (unsigned long type : property_items(d, client, "_NET_WM_WINDOW_TYPE", XA_ATOM))
        if ((dock != None && type == dock) || (desktop != None && type == desktop))
            return false;
    bool input = true;
    if (XWMHints* hints = XGetWMHints(d, client)) {
        if (hints->flags & InputHint)
            input = hints->input;
        XFree(hints);
    }
    return input;
}

// The client window of the topmost shown top-level window at a point of the root, or 0 where the
// point is on the desktop, a window without a client (a menu, a window manager's own bar) or `own`.
Window client_at(Display* d, const QPoint& point, Window own)
{
    const Window root_window = DefaultRootWindow(d);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root_window, &root, &parent, &children, &n) || !children)
        return 0;
    Window found = 0;
    for (unsigned int i = n; i-- > 0;) {  // topmost first
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.c_class == InputOnly)
            continue;
        const QRect outer(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
        if (!outer.contains(point))
            continue;
        if (children[i] == own)
            continue;  // the panel itself, on its way out
        found = client_of(d, children[i]);
        break;
    }
    XFree(children);
    return found;
}

// Asks the window manager to activate w, and gives it the input focus right away, which a window
// manager that counts w as active already would not do.
void activate(Display* d, Window w)
{
    const Atom net_active = atom(d, "_NET_ACTIVE_WINDOW");
    if (net_active != None) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = net_active;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // on behalf of the user, as a pager or taskbar asks
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
}

}  // namespace

bool is_x11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool wayland_session()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

bool x11_display_reachable(QString* reason)
{
    const QByteArray name = qgetenv("DISPLAY");
    if (name.isEmpty()) {
        *reason = wayland_session() ? QStringLiteral("这是没有XWayland的Wayland会话(DISPLAY未设置)")
                                    : QStringLiteral("DISPLAY未设置");
        return false;
    }
    Display* d = XOpenDisplay(name.constData());
    if (!d) {
        *reason = QStringLiteral("无法连接X显示服务器 %1").arg(QString::fromLocal8Bit(name));
        return false;
    }
    XCloseDisplay(d);
    return true;
}

bool compositing_manager_running()
{
    Display* d = display();
    if (!d)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(d));
    return XGetSelectionOwner(d, atom(d, name.constData(), false)) != None;
}

bool blur_behind_offered()
{
    Display* d = display();
    if (!d)
        return false;
    const Atom blur = atom(d, "_KDE_NET_WM_BLUR_BEHIND_REGION");
    if (blur == None)
        return false;
    for (unsigned long supported : property_items(d, DefaultRootWindow(d), "_NET_SUPPORTED", XA_ATOM))
        if (supported == blur)
            return true;
    return false;
}

void ask_blur_behind(quint64 window)
{
    Display* d = display();
    if (!d || !window)
        return;
    // An empty region is the whole window.
    const Atom blur = atom(d, "_KDE_NET_WM_BLUR_BEHIND_REGION", false);
    XChangeProperty(d, Window(window), blur, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
    XFlush(d);
}

std::vector<Monitor> monitors()
{
    std::vector<Monitor> found;
    if (Display* d = display()) {
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (XRRQueryExtension(d, &event_base, &error_base) && XRRQueryVersion(d, &major, &minor) &&
            (major > 1 || (major == 1 && minor >= 5))) {
            int count = 0;
            if (XRRMonitorInfo* info = XRRGetMonitors(d, DefaultRootWindow(d), True, &count)) {
                for (int i = 0; i < count; ++i) {
                    char* name = info[i].name != None ? XGetAtomName(d, info[i].name) : nullptr;
                    found.push_back({name ? QString::fromUtf8(name) : QString(),
                                     QRect(info[i].x, info[i].y, info[i].width, info[i].height), info[i].primary != 0});
                    if (name)
                        XFree(name);
                }
                XRRFreeMonitors(info);
            }
        }
    }
    if (!found.empty())
        return found;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens())
        found.push_back({screen->name(), physical_geometry(screen, screen->geometry()), screen == primary});
    return found;
}

namespace {

// The monitor named `name`, else the primary, else the one that holds Qt's primary screen, else the first.
std::optional<Monitor> pick_monitor(const std::vector<Monitor>& all, const QString& name, bool* found)
{
    *found = false;
    if (all.empty())
        return std::nullopt;
    if (!name.isEmpty()) {
        for (const Monitor& m : all)
            if (m.name == name) {
                *found = true;
                return m;
            }
    }
    for (const Monitor& m : all)
        if (m.primary)
            return m;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPoint centre = physical_geometry(screen, screen->geometry()).center();
        for (const Monitor& m : all)
            if (m.geometry.contains(centre))
                return m;
    }
    return all.front();
}

// The Qt screen that shows a point of the desktop (physical pixels), else the primary.
const QScreen* screen_at_physical(const QPoint& point)
{
    for (const QScreen* screen : QGuiApplication::screens())
        if (physical_geometry(screen, screen->geometry()).contains(point))
            return screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace

PrimaryScreen panel_screen(const QString& name)
{
    const std::vector<Monitor> all = monitors();
    bool found = false;
    const std::optional<Monitor> chosen = pick_monitor(all, name, &found);
    const QScreen* screen = chosen ? screen_at_physical(chosen->geometry.center()) : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    PrimaryScreen panel;
    panel.found = found || name.isEmpty();
    panel.scale = screen->devicePixelRatio();
    panel.monitor.monitor = chosen ? chosen->geometry : physical_geometry(screen, screen->geometry());
    panel.name = chosen ? chosen->name : screen->name();
    // In Qt's coordinates: the corner kept where the screen's own corner is, offsets and sizes divided.
    const QRect native = physical_geometry(screen, screen->geometry());
    const QPoint offset = panel.monitor.monitor.topLeft() - native.topLeft();
    panel.geometry =
        QRect(native.topLeft() + QPoint(qRound(offset.x() / panel.scale), qRound(offset.y() / panel.scale)),
              QSize(qRound(panel.monitor.monitor.width() / panel.scale),
                    qRound(panel.monitor.monitor.height() / panel.scale)));
    // _NET_WORKAREA is one rectangle for all monitors together; on the monitor's own part of it the
    // edges are those of the bars along the desktop's edges.
    const std::optional<QRect> published = published_work_area();
    panel.monitor.work_area =
        published ? published->intersected(panel.monitor.monitor)
                  : physical_geometry(screen, screen->availableGeometry()).intersected(panel.monitor.monitor);
    if (panel.monitor.work_area.isEmpty())
        panel.monitor.work_area = panel.monitor.monitor;
    for (const Monitor& m : all)
        if (!chosen || m.name != chosen->name || m.geometry != chosen->geometry)
            panel.others.push_back(m.geometry);
    return panel;
}

PrimaryScreen primary_screen() { return panel_screen(QString()); }

void place_window(WindowId window, const QRect& physical)
{
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection || !window)
        return;
    const quint32 values[] = {quint32(physical.x()), quint32(physical.y()), quint32(qMax(1, physical.width())),
                              quint32(qMax(1, physical.height()))};
    xcb_configure_window(connection, xcb_window_t(window),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection);
}

namespace {
// The character set of the C library's locale, which the toolkit's WM_NAME goes through (the toolkit's
// own codec says UTF-8 under LC_ALL=C, where the C library knows only ASCII).
QByteArray locale_codeset()
{
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset ? QByteArray(codeset).toUpper() : QByteArray();
}
}  // namespace

QByteArray legacy_title(const QString& title)
{
    const QByteArray codeset = locale_codeset();
    if ((codeset == "ISO-8859-1" || codeset == "ISO8859-1") && QTextCodec::codecForMib(4)->canEncode(title))
        return QTextCodec::codecForMib(4)->fromUnicode(title);  // the type STRING itself
    // Runs of what ASCII cannot hold become one space.
    QByteArray ascii;
    bool gap = false;
    for (const QChar c : title) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            if (gap && !ascii.isEmpty())
                ascii += ' ';
            ascii += char(c.unicode());
            gap = false;
        } else {
            gap = true;
        }
    }
    return ascii;
}

void fix_legacy_title(WindowId window, const QString& title)
{
    // In a locale that cannot hold the title (LC_ALL=C), the toolkit writes WM_NAME in bytes of another
    // encoding, which every reader of the old property shows as mojibake. _NET_WM_NAME (UTF-8) is right
    // in every locale and stays; WM_NAME gets what the locale can show. A locale whose character set
    // holds the title (UTF-8, GB18030) keeps what the toolkit wrote.
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection || !window)
        return;
    const QByteArray codeset = locale_codeset();
    const QTextCodec* codec = QTextCodec::codecForName(codeset);
    const bool ascii_only = codeset.isEmpty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" ||
                            codeset == "US-ASCII" || codeset == "ISO-8859-1" || codeset == "ISO8859-1";
    if (!ascii_only && codec && codec->canEncode(title))
        return;
    const QByteArray name = legacy_title(title);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window), XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        quint32(name.size()), name.constData());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window), XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING,
                        8, quint32(name.size()), name.constData());
    xcb_flush(connection);
}

QByteArray monitor_layout()
{
    QByteArray layout;
    Display* d = display();
    if (!d)
        return layout;
    int count = 0;
    if (XRRMonitorInfo* info = XRRGetMonitors(d, DefaultRootWindow(d), True, &count)) {
        for (int i = 0; i < count; ++i) {
            const long numbers[] = {long(info[i].name), info[i].x,      info[i].y,
                                    info[i].width,      info[i].height, info[i].primary};
            layout.append(reinterpret_cast<const char*>(numbers), int(sizeof numbers));
        }
        XRRFreeMonitors(info);
    }
    return layout;
}

quint32 atom_of(const char* name)
{
    Display* d = display();
    return d ? quint32(atom(d, name)) : 0;
}

int resource_dpi()
{
    Display* d = display();
    if (!d)
        return 0;
    // The resources as they are now, not as Xlib read them when the connection was opened.
    const Atom resource_manager = atom(d, "RESOURCE_MANAGER");
    if (resource_manager == None)
        return 0;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QByteArray text;
    if (XGetWindowProperty(d, DefaultRootWindow(d), resource_manager, 0, 1 << 16, False, XA_STRING, &actual, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 8)
            text = QByteArray(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
    }
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.startsWith("Xft.dpi:"))
            continue;
        bool ok = false;
        const double dpi = l.mid(8).trimmed().toDouble(&ok);
        return ok && dpi > 0 && dpi < 2000 ? qRound(dpi) : 0;
    }
    return 0;
}

QPoint to_logical(const QPoint& physical)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect native = physical_geometry(screen, screen->geometry());
        if (!native.contains(physical))
            continue;
        const qreal dpr = screen->devicePixelRatio();
        const QPoint offset = physical - native.topLeft();
        return native.topLeft() + QPoint(qFloor(offset.x() / dpr), qFloor(offset.y() / dpr));
    }
    return physical;
}

QPoint to_physical(const QPoint& logical)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (!screen->geometry().contains(logical))
            continue;
        const qreal dpr = screen->devicePixelRatio();
        const QPoint origin = screen->geometry().topLeft();
        const QPoint offset = logical - origin;
        return origin + QPoint(qRound(offset.x() * dpr), qRound(offset.y() * dpr));
    }
    return logical;
}

WindowId active_window(WindowId own)
{
    Display* d = display();
    if (!d)
        return 0;
    const Window root_window = DefaultRootWindow(d);
    const std::vector<unsigned long> active = property_items(d, root_window, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    Window w = active.empty() ? 0 : Window(active[0]);
    if (!w) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        if (focus != None && focus != PointerRoot && focus != root_window)
            if (const Window top = top_level_of(d, focus))
                w = client_of(d, top);
    }
    return w == Window(own) ? 0 : w;
}

void hand_focus_back(std::optional<QPoint> physical_press, WindowId previous, WindowId own)
{
    Display* d = display();
    if (!d)
        return;
    Window target = 0;
    if (physical_press) {
        const Window client = client_at(d, *physical_press, Window(own));
        if (client && takes_focus(d, client))
            target = client;
    }
    if (!target && previous && Window(previous) != Window(own) && is_viewable(d, Window(previous)) &&
        takes_focus(d, Window(previous)))
        target = Window(previous);
    if (target)
        activate(d, target);
    else
        XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(d);
}

}  // namespace window_system
