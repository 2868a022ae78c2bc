#include "platform/tray_host_watch.h"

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

bool says_yes(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}
}  // namespace

TrayHostWatch::TrayHostWatch(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

bool TrayHostWatch::host_registered_now(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher_service))
        return false;
    return says_yes(bus.call(host_question(), QDBus::Block, answer_ms));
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
        if (says_yes(call->reply()))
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
