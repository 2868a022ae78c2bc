#include "platform/gnome_focus_extension.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>

#include "platform/dbus_answer.h"
#include "platform/focus_report.h"

namespace {

const QString shell_service = QStringLiteral("org.gnome.Shell");
constexpr int call_ms = 5000;

}  // namespace

QString GnomeFocusExtension::uuid() { return QStringLiteral("vantor-focus@vantor-desktop-tool"); }

GnomeFocusExtension::GnomeFocusExtension(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus), reports_(new FocusReports(this))
{
    connect(reports_, &FocusReports::focus_moved, this, &GnomeFocusExtension::focus_moved);
    connect(reports_, &FocusReports::first_refused, this, &GnomeFocusExtension::refused);
}

void GnomeFocusExtension::start()
{
    if (!bus_.isConnected()) {
        emit unavailable(QStringLiteral("没有会话总线"));
        return;
    }
    // Every sender's signal on our path comes here (no sender in the match rule), so that the check
    // of who sent it is the panel's own, in one place.
    bus_.connect(QString(), QLatin1String(focus_report::path), QLatin1String(focus_report::interface),
                 QLatin1String(focus_report::member), this, SLOT(arrived(QDBusMessage)));
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << shell_service;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, call_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            emit unavailable(QStringLiteral("GNOME Shell不在会话总线上: %1").arg(dbus_answer::error_text(reply)));
            return;
        }
        QString why;
        if (!dbus_answer::has_signature(reply, QStringLiteral("s"), &why)) {
            emit unavailable(why);
            return;
        }
        shell_ = reply.arguments().constFirst().toString();
        ask_extension_state();
    });
}

void GnomeFocusExtension::ask_extension_state()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(shell_service, QStringLiteral("/org/gnome/Shell"),
                                                      QStringLiteral("org.gnome.Shell.Extensions"),
                                                      QStringLiteral("GetExtensionInfo"));
    ask << uuid();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, call_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            emit unavailable(QStringLiteral("GNOME Shell没有回答扩展的状态: %1").arg(dbus_answer::error_text(reply)));
            return;
        }
        QString why;
        const std::optional<QVariantMap> info =
            reply.arguments().size() == 1
                ? dbus_answer::read<QVariantMap>(reply.arguments().constFirst(), QStringLiteral("a{sv}"), &why)
                : std::nullopt;
        if (!info) {
            emit unavailable(QStringLiteral("GNOME Shell对扩展状态的回答格式不对(%1)").arg(why));
            return;
        }
        if (info->isEmpty()) {
            emit unavailable(QStringLiteral("GNOME Shell扩展 %1 未安装").arg(uuid()));
            return;
        }
        // GNOME Shell's states: 1 is on; 2 off, 3 failed, 4 for another version of GNOME.
        // Qt hands a dictionary's values over unpacked from their variants.
        const std::optional<double> number =
            dbus_answer::read<double>(info->value(QStringLiteral("state")), QStringLiteral("d"));
        if (number && *number == 1.0) {
            emit watching();
            return;
        }
        emit unavailable(number && *number == 3.0 ? QStringLiteral("GNOME Shell扩展 %1 出错").arg(uuid())
                         : number && *number == 4.0
                             ? QStringLiteral("GNOME Shell扩展 %1 不支持这个GNOME版本").arg(uuid())
                             : QStringLiteral("GNOME Shell扩展 %1 未启用").arg(uuid()));
    });
}

void GnomeFocusExtension::panel_came_in()
{
    if (shell_.isEmpty())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(shell_service, QLatin1String(focus_report::path),
                                       QLatin1String(focus_report::interface), QStringLiteral("PanelCameIn"));
    call.setAutoStartService(false);
    // An extension that is off answers with an error, which changes nothing.
    bus_.asyncCall(call, call_ms);
}

void GnomeFocusExtension::arrived(const QDBusMessage& message)
{
    reports_->take(
        focus_report::read(message, QDBusMessage::SignalMessage, shell_, QCoreApplication::applicationPid()));
}
