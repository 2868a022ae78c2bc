#include "platform/desktop_notifications.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include "platform/dbus_answer.h"

namespace {

const QString notifications_service = QStringLiteral("org.freedesktop.Notifications");
const QString notifications_path = QStringLiteral("/org/freedesktop/Notifications");
const QString notifications_interface = QStringLiteral("org.freedesktop.Notifications");
// A service that has not answered by then is taken to be missing; one started on demand by the bus has
// this long to come up.
constexpr int probe_ms = 5000;
constexpr int call_ms = 3000;

// A picture as the image-data hint carries it: width, height, row stride, alpha, bits per sample,
// channels, bytes; signature (iiibiiay).
struct ImageData {
    int width = 0;
    int height = 0;
    int stride = 0;
    bool alpha = true;
    int bits = 8;
    int channels = 4;
    QByteArray bytes;
};

}  // namespace

Q_DECLARE_METATYPE(ImageData)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const ImageData& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.stride << image.alpha << image.bits << image.channels
             << image.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ImageData& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.stride >> image.alpha >> image.bits >> image.channels >>
        image.bytes;
    argument.endStructure();
    return argument;
}

void register_types()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<ImageData>();
        return true;
    }();
    Q_UNUSED(registered)
}

ImageData image_data_of(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    ImageData data;
    data.width = rgba.width();
    data.height = rgba.height();
    data.stride = int(rgba.bytesPerLine());
    data.bytes = QByteArray(reinterpret_cast<const char*>(rgba.constBits()), int(rgba.sizeInBytes()));
    return data;
}

// The arguments of an answer that has the signature asked for; nothing for an error or another shape
// (*why then says which). Every answer and signal of the service is read through here.
std::optional<QList<QVariant>> answer_of(const QDBusMessage& reply, const char* signature, QString* why = nullptr)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (why)
            *why = dbus_answer::error_text(reply);
        return std::nullopt;
    }
    if (!dbus_answer::has_signature(reply, QLatin1String(signature), why))
        return std::nullopt;
    return reply.arguments();
}

QDBusMessage method_call(const QString& method)
{
    return QDBusMessage::createMethodCall(notifications_service, notifications_path, notifications_interface, method);
}

}  // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus)
{
    register_types();
}

QString DesktopNotifications::service() { return notifications_service; }
QString DesktopNotifications::path() { return notifications_path; }
QString DesktopNotifications::interface_name() { return notifications_interface; }

void DesktopNotifications::probe()
{
    if (state_ == State::probing)
        return;
    if (!bus_.isConnected()) {
        set_missing(QStringLiteral("没有D-Bus会话总线"));
        return;
    }
    if (state_ == State::idle) {
        // Subscribed once, with the service's name: the bus delivers only what its owner sends.
        bus_.connect(notifications_service, notifications_path, notifications_interface,
                     QStringLiteral("ActionInvoked"), this, SLOT(on_action_invoked(QDBusMessage)));
        bus_.connect(notifications_service, notifications_path, notifications_interface,
                     QStringLiteral("NotificationClosed"), this, SLOT(on_notification_closed(QDBusMessage)));
    }
    state_ = State::probing;
    auto* pending =
        new QDBusPendingCallWatcher(bus_.asyncCall(method_call(QStringLiteral("GetCapabilities")), probe_ms), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        QString why;
        const auto arguments = answer_of(reply, "as", &why);
        const auto capabilities =
            arguments ? dbus_answer::read<QStringList>(arguments->at(0), QStringLiteral("as"), &why) : std::nullopt;
        if (!capabilities) {
            // No answer in time (lost in a busy bus, a service slow to start) says nothing of the
            // service: it is asked again at the next use, not only when its name comes anew.
            lost_ = reply.type() == QDBusMessage::ErrorMessage &&
                    (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                     reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"));
            set_missing(reply.type() == QDBusMessage::ErrorMessage
                            ? QStringLiteral("通知服务不可用: %1").arg(why)
                            : QStringLiteral("通知服务的能力列表是另一种形式: %1").arg(why));
            return;
        }
        lost_ = false;
        ask_server_information(*capabilities);
    });
}

void DesktopNotifications::ask_server_information(const QStringList& capabilities)
{
    auto* pending =
        new QDBusPendingCallWatcher(bus_.asyncCall(method_call(QStringLiteral("GetServerInformation")), call_ms), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, capabilities](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        // The name is for the log only: a service that does not give it is used all the same.
        QString server;
        if (const auto info = answer_of(answer->reply(), "ssss"))
            server = QStringLiteral("%1 %2").arg(info->at(0).toString(), info->at(2).toString()).trimmed();
        capabilities_ = capabilities;
        state_ = State::ready;
        emit ready(capabilities_, server);
    });
}

void DesktopNotifications::set_missing(const QString& reason)
{
    state_ = State::missing;
    capabilities_.clear();
    if (!watcher_ && bus_.isConnected()) {
        // A service that comes later (started after the panel, or restarted) is asked again.
        watcher_ =
            new QDBusServiceWatcher(notifications_service, bus_, QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            if (state_ == State::missing)
                probe();
        });
    }
    emit missing(reason);
}

void DesktopNotifications::show(const Notice& notice)
{
    // The answer to the call before gives the id the next notice replaces: one waits for it.
    if (sending_) {
        next_ = notice;
        return;
    }
    send(notice);
}

void DesktopNotifications::send(const Notice& notice)
{
    close_when_sent_ = false;
    QStringList actions;
    QStringList keys;
    for (const auto& action : notice.actions) {
        actions << action.first << action.second;
        keys << action.first;
    }
    QVariantMap hints;
    if (!notice.desktop_entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), notice.desktop_entry);
    if (!notice.image.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(image_data_of(notice.image)));
    QDBusMessage call = method_call(QStringLiteral("Notify"));
    call << notice.app_name << shown_id_ << notice.app_icon << notice.summary << notice.body << actions << hints
         << int(-1);
    sending_ = true;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, call_ms), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, keys](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        sending_ = false;
        const QDBusMessage reply = answer->reply();
        QString why;
        if (const auto arguments = answer_of(reply, "u", &why)) {
            shown_id_ = arguments->at(0).toUInt();
            action_keys_ = keys;
            standing_ = true;
        } else {
            emit failed(reply.type() == QDBusMessage::ErrorMessage ? why
                                                                   : QStringLiteral("回答不是通知编号: %1").arg(why));
        }
        if (next_) {
            const Notice notice = *next_;
            next_.reset();
            send(notice);
        } else if (close_when_sent_) {
            close();
        }
    });
}

void DesktopNotifications::close()
{
    next_.reset();
    if (sending_) {
        close_when_sent_ = true;
        return;
    }
    close_when_sent_ = false;
    if (!standing_ || !bus_.isConnected())
        return;
    standing_ = false;
    QDBusMessage call = method_call(QStringLiteral("CloseNotification"));
    call << shown_id_;
    // Nothing to do with the answer: a notice already gone is answered with an error, and is gone.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, call_ms), this);
    connect(pending, &QDBusPendingCallWatcher::finished, pending, &QObject::deleteLater);
    action_keys_.clear();
}

void DesktopNotifications::on_action_invoked(const QDBusMessage& message)
{
    const auto read = answer_of(message, "us");
    if (!read)
        return;
    const QList<QVariant>& arguments = *read;
    const QString key = arguments.at(1).toString();
    if (shown_id_ == 0 || arguments.at(0).toUInt() != shown_id_ || !action_keys_.contains(key))
        return;
    // One notice, one answer: a second report of it is not counted again.
    action_keys_.clear();
    standing_ = false;
    emit action_invoked(key);
}

void DesktopNotifications::on_notification_closed(const QDBusMessage& message)
{
    const auto read = answer_of(message, "uu");
    if (!read)
        return;
    if (shown_id_ != 0 && read->at(0).toUInt() == shown_id_) {
        action_keys_.clear();
        standing_ = false;
        emit closed();
    }
}
