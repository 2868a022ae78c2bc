#include "platform/global_shortcut_portal.h"

#include "platform/dbus_answer.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QRandomGenerator>

namespace {

const QString portal_service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portal_path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcuts_interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString request_interface = QStringLiteral("org.freedesktop.portal.Request");
const QString registry_interface = QStringLiteral("org.freedesktop.host.portal.Registry");
// A portal that does not answer a call within this is taken to be missing. (The answers to requests
// come as signals, and may wait for the person, for instance in a dialog: they have no limit.)
constexpr int call_ms = 5000;

// One shortcut as the portal takes it: its id and its properties, signature (sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

}  // namespace

Q_DECLARE_METATYPE(PortalShortcut)
Q_DECLARE_METATYPE(PortalShortcuts)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void register_types()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcuts>();
        return true;
    }();
    Q_UNUSED(registered)
}

}  // namespace

GlobalShortcutPortal::GlobalShortcutPortal(const QDBusConnection& bus, const QString& app_id, const Shortcut& shortcut,
                                           QObject* parent)
    : QObject(parent), bus_(bus), app_id_(app_id), shortcut_(shortcut)
{
    register_types();
}

QString GlobalShortcutPortal::service() { return portal_service; }
QString GlobalShortcutPortal::path() { return portal_path; }

void GlobalShortcutPortal::start()
{
    if (step_ != Step::idle)
        return;
    if (!bus_.isConnected()) {
        fail(QStringLiteral("没有D-Bus会话总线"));
        return;
    }
    // Subscribed once, for every request object and the whole conversation: a subscription made anew
    // for each request, between the answer to one and the call of the next, lost answers now and then.
    // Taken whatever its arguments: an answer of another shape ends the conversation as one of the right
    // shape that refuses, rather than leaving it waiting for ever.
    bus_.connect(portal_service, QString(), request_interface, QStringLiteral("Response"), this,
                 SLOT(on_response(QDBusMessage)));
    bus_.connect(portal_service, portal_path, shortcuts_interface, QStringLiteral("Activated"), this,
                 SLOT(on_activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    ask_version();
}

void GlobalShortcutPortal::ask_version()
{
    step_ = Step::version;
    QDBusMessage call = QDBusMessage::createMethodCall(
        portal_service, portal_path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << shortcuts_interface << QStringLiteral("version");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, call_ms), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            fail(QStringLiteral("桌面门户没有全局快捷键接口(%1)").arg(dbus_answer::error_text(reply)));
            return;
        }
        register_app();
    });
}

void GlobalShortcutPortal::register_app()
{
    // Portals from 1.19 on want to know which program a process outside a sandbox is; older ones have
    // no registry and answer with an error, which changes nothing.
    QDBusMessage call =
        QDBusMessage::createMethodCall(portal_service, portal_path, registry_interface, QStringLiteral("Register"));
    call << app_id_ << QVariantMap();
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, call_ms), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        create_session();
    });
}

QString GlobalShortcutPortal::request_path(const QString& token) const
{
    QString sender = bus_.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return portal_path + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

QString GlobalShortcutPortal::session_token() const
{
    // An object path element: letters, digits and underscores only.
    QString token;
    for (const QChar c : app_id_)
        token += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char('_');
    return token.isEmpty() ? QStringLiteral("shortcuts") : token;
}

QVariant GlobalShortcutPortal::shortcuts_argument() const
{
    PortalShortcut one;
    one.id = shortcut_.id;
    one.properties.insert(QStringLiteral("description"), shortcut_.description);
    one.properties.insert(QStringLiteral("preferred_trigger"), shortcut_.preferred_trigger);
    return QVariant::fromValue(PortalShortcuts{one});
}

void GlobalShortcutPortal::request(const QString& method, const QList<QVariant>& arguments, const QString& token)
{
    pending_request_ = request_path(token);
    QDBusMessage call = QDBusMessage::createMethodCall(portal_service, portal_path, shortcuts_interface, method);
    call.setArguments(arguments);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, call_ms), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            fail(QStringLiteral("桌面门户拒绝了%1(%2)").arg(method, dbus_answer::error_text(reply)));
            return;
        }
        // A portal older than the request paths it names: its answer comes on the path it returned. A
        // reply of another shape names none: the answer is awaited on the path asked for.
        QString why;
        if (!dbus_answer::has_signature(reply, QStringLiteral("o"), &why)) {
            refuse_once(QStringLiteral("%1的回复: %2").arg(method, why));
            return;
        }
        const QString handle = reply.arguments().constFirst().value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && !pending_request_.isEmpty())
            pending_request_ = handle;
    });
}

void GlobalShortcutPortal::create_session()
{
    step_ = Step::create_session;
    const QString token =
        QStringLiteral("vantor_session_request_") + QString::number(QRandomGenerator::global()->generate());
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    // The same session name at every start: KDE's portal keeps the shortcut of a program without an app
    // id under a group named after it. A new name each time left the key with the group of the first
    // start, and every later start got a shortcut without a key.
    options.insert(QStringLiteral("session_handle_token"), session_token());
    // KDE's portal registers only the shortcuts that come with the session.
    options.insert(QStringLiteral("shortcuts"), shortcuts_argument());
    request(QStringLiteral("CreateSession"), {options}, token);
}

void GlobalShortcutPortal::bind_shortcuts()
{
    step_ = Step::bind;
    const QString token =
        QStringLiteral("vantor_bind_request_") + QString::number(QRandomGenerator::global()->generate());
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)), shortcuts_argument(), QString(), options}, token);
}

std::optional<GlobalShortcutPortal::Response> GlobalShortcutPortal::read_response(const QDBusMessage& message,
                                                                                  QString* why)
{
    if (!dbus_answer::has_signature(message, QStringLiteral("ua{sv}"), why))
        return std::nullopt;
    Response response;
    response.code = message.arguments().at(0).toUInt();
    response.results = qdbus_cast<QVariantMap>(message.arguments().at(1));
    return response;
}

std::optional<QString> GlobalShortcutPortal::session_in(const QVariantMap& results, QString* why)
{
    // A string in the portal's own description, an object path in some of its versions.
    const auto found = results.constFind(QStringLiteral("session_handle"));
    if (found == results.constEnd()) {
        *why = QStringLiteral("回应中没有 session_handle");
        return std::nullopt;
    }
    std::optional<QString> session = dbus_answer::object_path(*found, why);
    if (session && session->size() < 2) {
        *why = QStringLiteral("session_handle 为 \"%1\"").arg(*session);
        return std::nullopt;
    }
    return session;
}

QString GlobalShortcutPortal::trigger_in(const QVariantMap& results, const QString& id, QString* why)
{
    const auto listed = results.constFind(QStringLiteral("shortcuts"));
    if (listed == results.constEnd())
        return QString();
    const std::optional<PortalShortcuts> shortcuts =
        dbus_answer::read<PortalShortcuts>(*listed, QStringLiteral("a(sa{sv})"), why);
    if (!shortcuts) {
        *why = QStringLiteral("shortcuts: %1").arg(*why);
        return QString();
    }
    for (const PortalShortcut& s : *shortcuts) {
        if (s.id != id)
            continue;
        const auto described = s.properties.constFind(QStringLiteral("trigger_description"));
        if (described == s.properties.constEnd())
            return QString();
        if (const std::optional<QString> text = dbus_answer::read<QString>(*described, QStringLiteral("s"), why))
            return *text;
        *why = QStringLiteral("trigger_description: %1").arg(*why);
        return QString();
    }
    return QString();
}

QString GlobalShortcutPortal::our_trigger_in(const QVariantMap& results)
{
    QString why;
    const QString trigger = trigger_in(results, shortcut_.id, &why);
    if (!why.isEmpty())
        refuse_once(why);
    return trigger;
}

void GlobalShortcutPortal::refuse_once(const QString& what)
{
    if (refusal_said_)
        return;
    refusal_said_ = true;
    emit answer_refused(QStringLiteral("桌面门户的回答形状不符, 不使用(%1)").arg(what));
}

void GlobalShortcutPortal::on_response(const QDBusMessage& message)
{
    if (pending_request_.isEmpty() || message.path() != pending_request_)
        return;
    pending_request_.clear();
    QString why;
    const std::optional<Response> answer = read_response(message, &why);
    if (!answer) {
        refuse_once(QStringLiteral("Response: %1").arg(why));
        fail(QStringLiteral("桌面门户的回应形状不符(%1)").arg(why));
        return;
    }
    if (step_ == Step::create_session) {
        if (answer->code != 0) {
            fail(QStringLiteral("桌面门户没有建立会话(回应%1)").arg(answer->code));
            return;
        }
        const std::optional<QString> session = session_in(answer->results, &why);
        if (!session) {
            fail(QStringLiteral("桌面门户的会话没有可用的名字(%1)").arg(why));
            return;
        }
        session_ = *session;
        // KDE binds the shortcuts that come with the session at once, and says so in this answer; its
        // BindShortcuts would only open System Settings' shortcut page, at every start of the panel.
        const QString trigger = our_trigger_in(answer->results);
        if (!trigger.isEmpty()) {
            step_ = Step::listening;
            emit bound(trigger);
            return;
        }
        bind_shortcuts();
    } else if (step_ == Step::bind) {
        if (answer->code != 0) {
            fail(QStringLiteral("桌面门户没有绑定快捷键(回应%1)").arg(answer->code));
            return;
        }
        step_ = Step::listening;
        emit bound(our_trigger_in(answer->results));
    }
}

void GlobalShortcutPortal::on_activated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                        const QVariantMap&)
{
    if (step_ == Step::listening && session.path() == session_ && id == shortcut_.id)
        emit activated();
}

void GlobalShortcutPortal::fail(const QString& reason)
{
    if (step_ == Step::failed)
        return;
    step_ = Step::failed;
    emit unavailable(reason);
}
