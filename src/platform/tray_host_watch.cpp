#include "platform/tray_host_watch.h"

#include "platform/dbus_answer.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {
const QString watcher_service = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcher_path = QStringLiteral("/StatusNotifierWatcher");
const QString watcher_interface = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int answer_ms = 2000;

QDBusMessage host_question()
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        watcher_service, watcher_path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question << watcher_interface << QStringLiteral("IsStatusNotifierHostRegistered");
    return question;
}

}  // namespace

TrayHostWatch::TrayHostWatch(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

std::optional<bool> TrayHostWatch::host_in_answer(const QDBusMessage& reply, QString* why)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    const std::optional<bool> host = dbus_answer::property<bool>(reply, QStringLiteral("b"), why);
    if (!host)
        *why = QStringLiteral("系统托盘的 IsStatusNotifierHostRegistered: %1").arg(*why);
    return host;
}

bool TrayHostWatch::host_registered_now(const QDBusConnection& bus, QString* refused)
{
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher_service))
        return false;
    QString why;
    const std::optional<bool> host = host_in_answer(bus.call(host_question(), QDBus::Block, answer_ms), &why);
    if (!why.isEmpty() && refused)
        *refused = why;
    return host.value_or(false);
}

void TrayHostWatch::start()
{
    if (service_watch_ || !bus_.isConnected())
        return;
    service_watch_ = new QDBusServiceWatcher(watcher_service, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(service_watch_, &QDBusServiceWatcher::serviceRegistered, this, &TrayHostWatch::ask_watcher);
    // A host that registers with a watcher already running.
    bus_.connect(watcher_service, watcher_path, watcher_interface, QStringLiteral("StatusNotifierHostRegistered"), this,
                 SLOT(found()));
    ask_watcher();
}

void TrayHostWatch::ask_watcher()
{
    if (done_)
        return;
    // Asked without waiting: a watcher that is slow to answer holds nothing up.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(host_question(), answer_ms), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        QString why;
        const std::optional<bool> host = host_in_answer(call->reply(), &why);
        if (!why.isEmpty() && !refusal_said_) {
            refusal_said_ = true;
            emit answer_refused(why);
        }
        if (host.value_or(false))
            found();
    });
}

void TrayHostWatch::found()
{
    if (done_)
        return;
    done_ = true;
    bus_.disconnect(watcher_service, watcher_path, watcher_interface, QStringLiteral("StatusNotifierHostRegistered"),
                    this, SLOT(found()));
    emit host_ready();
}
