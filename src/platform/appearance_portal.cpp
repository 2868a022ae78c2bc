#include "platform/appearance_portal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <utility>

#include "platform/dbus_answer.h"

namespace {

const QString portal_service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portal_path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings_interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance_namespace = QStringLiteral("org.freedesktop.appearance");
const QString scheme_key = QStringLiteral("color-scheme");
// A portal that is there answers at once; one that hangs must not keep the look waiting for long.
constexpr int call_ms = 2000;

}  // namespace

AppearancePortal::AppearancePortal(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus)
{
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(apply_ms);
    connect(&coalesce_, &QTimer::timeout, this, [this] {
        if (pending_)
            pass_on(*std::exchange(pending_, std::nullopt));
    });
}

QString AppearancePortal::service() { return portal_service; }
QString AppearancePortal::path() { return portal_path; }
QString AppearancePortal::interface_name() { return settings_interface; }

std::optional<AppearancePortal::ColorScheme> AppearancePortal::scheme_of(const QVariant& value, QString* why)
{
    // The answer is a variant; Read wraps the value in one more than ReadOne does; more than that is
    // another shape.
    QVariant v = value;
    for (int depth = 0; depth < 2 && dbus_answer::signature_of(v) == QLatin1String("v"); ++depth) {
        const std::optional<QVariant> inner = dbus_answer::variant_content(v, why);
        if (!inner)
            return std::nullopt;
        v = *inner;
    }
    std::optional<uint> n = dbus_answer::read<uint>(v, QStringLiteral("u"), why);
    if (!n) {
        if (const std::optional<int> i = dbus_answer::read<int>(v, QStringLiteral("i")))
            n = *i >= 0 ? std::optional<uint>(uint(*i)) : std::nullopt;
    }
    if (!n)
        return std::nullopt;
    switch (*n) {
        case 0:
            return ColorScheme::no_preference;
        case 1:
            return ColorScheme::dark;
        case 2:
            return ColorScheme::light;
        default:
            if (why)
                *why = QStringLiteral("配色方案 %1 不是 0、1 或 2").arg(*n);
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
            emit unavailable(QStringLiteral("桌面门户没有给出配色方案(%1)").arg(dbus_answer::error_text(reply)));
            return;
        }
        QString why;
        const std::optional<QVariant> value = dbus_answer::has_signature(reply, QStringLiteral("v"), &why)
                                                  ? std::optional<QVariant>(reply.arguments().constFirst())
                                                  : std::nullopt;
        const std::optional<ColorScheme> scheme = value ? scheme_of(*value, &why) : std::nullopt;
        if (!scheme) {
            emit unavailable(QStringLiteral("桌面门户的配色方案答复不能用(%1)").arg(why));
            return;
        }
        // A change announced meanwhile is newer than this answer.
        if (!pending_ && !coalesce_.isActive())
            pass_on(*scheme);
    });
}

void AppearancePortal::on_setting_changed(const QString& name_space, const QString& key, const QDBusVariant& value)
{
    if (name_space != appearance_namespace || key != scheme_key)
        return;
    // The signal's own signature (ssv) is checked by the connection; the value inside is checked here.
    // A flood of changes costs nothing: the last one wins, and is passed on at most every apply_ms.
    const std::optional<ColorScheme> scheme = scheme_of(QVariant::fromValue(value));
    if (!scheme)
        return;
    pending_ = *scheme;
    if (!coalesce_.isActive())
        coalesce_.start();
}

void AppearancePortal::pass_on(ColorScheme scheme)
{
    // Told once per change of the scheme, not once per signal.
    if (told_ && *told_ == scheme)
        return;
    told_ = scheme;
    emit scheme_read(scheme);
}
