#pragma once
// Stand-ins of the desktop's side of the session bus for the reminders' tests: the notification service
// (org.freedesktop.Notifications), which keeps every call and sends what a person's pick on a notice
// makes it send, and the desktop's connection that serves stand-ins under their names.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/desktop_notifications.h"
#include "private_bus.h"

// The notification service: answers from the bus's own thread and keeps every call.
class NotificationsStandIn : public QDBusVirtualObject {
public:
    explicit NotificationsStandIn(const QDBusConnection& bus) : bus_(bus) {}
    QString introspect(const QString&) const override { return QString(); }

    std::atomic<bool> actions{true};
    std::atomic<bool> misshapen{false};  // answers GetCapabilities with a text
    std::atomic<bool> refuses{false};    // answers Notify with an error
    std::atomic<int> lose{0};            // the answers to this many calls of Notify or GetCapabilities are lost

    QList<QDBusMessage> calls(const QString& member)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        QList<QDBusMessage> named;
        for (const QDBusMessage& call : calls_)
            if (call.member() == member)
                named << call;
        return named;
    }

    // What a person's pick on notice `id` makes the service send.
    void invoke(uint id, const QString& key)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            DesktopNotifications::path(), DesktopNotifications::interface_name(), QStringLiteral("ActionInvoked"));
        signal << id << key;
        bus_.send(signal);
    }

protected:
    // A call is kept once its answer is sent: a test that has seen the call knows the answer is on its
    // way before anything the test sends next.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const bool losable =
            message.member() == QLatin1String("Notify") || message.member() == QLatin1String("GetCapabilities");
        const bool sent = losable && lose.fetch_sub(1) > 0 ? true : bus_.send(answer(message));
        std::lock_guard<std::mutex> lock(mutex_);
        calls_ << message;
        return sent;
    }

private:
    QDBusMessage answer(const QDBusMessage& message)
    {
        const QString member = message.member();
        if (member == QLatin1String("GetCapabilities")) {
            if (misshapen)
                return message.createReply(QStringLiteral("body actions"));
            QStringList caps{"body"};
            if (actions)
                caps << "actions";
            return message.createReply(caps);
        }
        if (member == QLatin1String("GetServerInformation"))
            return message.createReply(QVariantList{"stand-in", "tests", "1.0", "1.2"});
        if (member == QLatin1String("Notify")) {
            if (refuses)
                return message.createErrorReply(QDBusError::LimitsExceeded, QStringLiteral("too many"));
            const uint replaces = message.arguments().at(1).toUInt();
            return message.createReply(replaces ? replaces : ++next_id_);
        }
        if (member == QLatin1String("CloseNotification"))
            return message.createReply();
        return message.createErrorReply(QDBusError::UnknownMethod, member);
    }

    QDBusConnection bus_;
    std::mutex mutex_;
    QList<QDBusMessage> calls_;
    std::atomic<uint> next_id_{40};
};

// The desktop's side: a connection of its own that serves the stand-ins under their names, and gives
// the names up (and goes) before the stand-ins do.
class Desktop {
public:
    explicit Desktop(PrivateBus& bus) : connection(bus.connect_new()) {}
    ~Desktop()
    {
        for (const auto& served : served_) {
            connection.unregisterService(served.second);
            connection.unregisterObject(served.first);
        }
        QDBusConnection::disconnectFromBus(connection.name());
    }

    template <typename T>
    T* serve(const QString& path, const QString& name)
    {
        auto object = std::make_unique<T>(connection);
        T* raw = object.get();
        objects_.push_back(std::move(object));
        if (!connection.registerVirtualObject(path, raw) || !connection.registerService(name))
            return nullptr;
        served_.append({path, name});
        return raw;
    }
    NotificationsStandIn* notifications()
    {
        return serve<NotificationsStandIn>(DesktopNotifications::path(), DesktopNotifications::service());
    }

    QDBusConnection connection;

private:
    std::vector<std::unique_ptr<QDBusVirtualObject>> objects_;
    QList<QPair<QString, QString>> served_;
};
