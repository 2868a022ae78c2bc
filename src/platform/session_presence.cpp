#include "platform/session_presence.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "platform/dbus_answer.h"
#include "platform/window_system.h"

namespace {

struct ScreenSaverService {
    const char* service;
    const char* path;
    const char* interface;
};

// The freedesktop name (Plasma's screen locker, and others), GNOME Shell's and xfce4-screensaver's
// own; each has GetActive and ActiveChanged.
const ScreenSaverService screen_savers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
    {"org.xfce.ScreenSaver", "/org/xfce/ScreenSaver", "org.xfce.ScreenSaver"},
};

constexpr int call_ms = 2000;

// A display connection of its own for the screen saver extension, opened once; null without X11 or
// without the extension.
Display* screen_saver_display()
{
    static Display* display = []() -> Display* {
        if (!window_system::is_x11())
            return nullptr;
        Display* d = XOpenDisplay(nullptr);
        int event_base = 0, error_base = 0;
        if (d && !XScreenSaverQueryExtension(d, &event_base, &error_base)) {
            XCloseDisplay(d);
            return nullptr;
        }
        return d;
    }();
    return display;
}

struct XssReading {
    qint64 idle_ms;
    bool saver_on;
};

std::optional<XssReading> read_screen_saver()
{
    Display* d = screen_saver_display();
    if (!d)
        return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<XssReading> reading;
    if (XScreenSaverQueryInfo(d, DefaultRootWindow(d), info))
        reading = XssReading{qint64(info->idle), info->state == ScreenSaverOn};
    XFree(info);
    return reading;
}

}  // namespace

SessionPresence::SessionPresence(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

SessionPresence::~SessionPresence() = default;

void SessionPresence::start()
{
    if (started_ || !bus_.isConnected())
        return;
    started_ = true;
    for (const ScreenSaverService& s : screen_savers) {
        const QString service = QString::fromLatin1(s.service);
        // With the service's name: only its owner's signals are delivered.
        bus_.connect(service, QString::fromLatin1(s.path), QString::fromLatin1(s.interface),
                     QStringLiteral("ActiveChanged"), this, SLOT(on_active_changed(QDBusMessage)));
        // A screen saver that leaves the bus (it crashed, it was replaced) locks nothing any more; a new
        // one is asked at once, not only when it next changes.
        auto* watcher = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this, s](const QString& name, const QString&, const QString& new_owner) {
                    active_.remove(name);
                    if (!new_owner.isEmpty())
                        ask(s.service, s.path, s.interface);
                });
        ask(s.service, s.path, s.interface);
    }
}

void SessionPresence::ask(const char* service_name, const char* path, const char* interface)
{
    const QString service = QString::fromLatin1(service_name);
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("GetActive"));
    // Asked, not started: a screen saver that is not running is not locking the screen.
    call.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, call_ms), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, service](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && dbus_answer::has_signature(reply, QStringLiteral("b"))) {
            if (reply.arguments().at(0).toBool())
                active_.insert(service);
            else
                active_.remove(service);
        }
    });
}

void SessionPresence::on_active_changed(const QDBusMessage& message)
{
    if (!dbus_answer::has_signature(message, QStringLiteral("b")))
        return;
    // The sender is the owner's unique name; the interface says which screen saver spoke.
    const QString service = message.interface();
    if (message.arguments().at(0).toBool())
        active_.insert(service);
    else
        active_.remove(service);
}

bool SessionPresence::locked() const
{
    if (!active_.isEmpty())
        return true;
    if (window_system::wayland_session())
        return false;
    const std::optional<XssReading> reading = read_screen_saver();
    return reading && reading->saver_on;
}

std::optional<qint64> SessionPresence::idle_ms() const
{
    if (window_system::wayland_session())
        return std::nullopt;
    const std::optional<XssReading> reading = read_screen_saver();
    if (!reading)
        return std::nullopt;
    return reading->idle_ms;
}

QString SessionPresence::idle_source() const
{
    if (window_system::wayland_session())
        return QStringLiteral("Wayland会话里X服务器看不到全部输入, 离开多久不得而知, 只有锁屏时不提醒");
    if (!window_system::is_x11())
        return QStringLiteral("没有X11显示, 离开多久不得而知, 只有锁屏时不提醒");
    if (!screen_saver_display())
        return QStringLiteral("X服务器没有屏幕保护扩展, 离开多久不得而知, 只有锁屏时不提醒");
    return QStringLiteral("离开多久由X服务器的屏幕保护扩展得知");
}
