#include "platform/appearance_portal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>

namespace {

const QString portal_service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portal_path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings_interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance_namespace = QStringLiteral("org.freedesktop.appearance");
const QString scheme_key = QStringLiteral("color-scheme");
// A portal that is there answers at once; one that hangs must not keep the look waiting for long.
constexpr int call_ms = 2000;

QString error_text(const QDBusMessage& reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

}  // namespace

AppearancePortal::AppearancePortal(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

QString AppearancePortal::service() { return portal_service; }
QString AppearancePortal::path() { return portal_path; }
QString AppearancePortal::interface_name() { return settings_interface; }

std::optional<AppearancePortal::ColorScheme> AppearancePortal::scheme_of(const QVariant& value)
{
    QVariant v = value;
    // Read wraps the value in one more variant than ReadOne does; more than that is another shape.
    for (int depth = 0; depth < 2 && v.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    if (v.userType() != QMetaType::UInt && v.userType() != QMetaType::Int)
        return std::nullopt;
    const qint64 n = v.userType() == QMetaType::UInt ? qint64(v.toUInt()) : qint64(v.toInt());
    switch (n) {
        case 0:
            return ColorScheme::no_preference;
        case 1:
            return ColorScheme::dark;
        case 2:
            return ColorScheme::light;
        default:
            return std::nullopt;  // a value the setting does not define: no preference to follow
    }
}

void AppearancePortal::start()
{
    if (started_)
        return;
    started_ = true;
    if (!bus_.isConnected()) {
        emit unavailable(QStringLiteral("没有D-Bus会话总线"));
        return;
    }
    // Subscribed before the first question, so that a change between the answer and the subscription
    // is not lost. Only a signal of the signature (ssv) reaches the slot.
    bus_.connect(portal_service, portal_path, settings_interface, QStringLiteral("SettingChanged"), this,
                 SLOT(on_setting_changed(QString, QString, QDBusVariant)));
    read(QStringLiteral("ReadOne"));
}

void AppearancePortal::read(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portal_service, portal_path, settings_interface, method);
    call << appearance_namespace << scheme_key;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, call_ms), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // Portals before version 2 of the interface have Read only.
            if (method == QLatin1String("ReadOne") &&
                reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
                read(QStringLiteral("Read"));
                return;
            }
            emit unavailable(QStringLiteral("桌面门户没有给出配色方案(%1)").arg(error_text(reply)));
            return;
        }
        if (reply.signature() != QLatin1String("v") || reply.arguments().size() != 1) {
            emit unavailable(QStringLiteral("桌面门户的配色方案答复格式不对(签名 %1)").arg(reply.signature()));
            return;
        }
        const std::optional<ColorScheme> scheme = scheme_of(reply.arguments().at(0));
        if (!scheme) {
            emit unavailable(QStringLiteral("桌面门户的配色方案不是 0、1 或 2"));
            return;
        }
        emit scheme_read(*scheme);
    });
}

void AppearancePortal::on_setting_changed(const QString& name_space, const QString& key, const QDBusVariant& value)
{
    if (name_space != appearance_namespace || key != scheme_key)
        return;
    if (const std::optional<ColorScheme> scheme = scheme_of(value.variant()))
        emit scheme_read(*scheme);
}
