#pragma once
// A global shortcut that the desktop itself binds, through the desktop portal's GlobalShortcuts
// interface on the session bus (KDE Plasma; GNOME from version 48). Where a Wayland compositor keeps
// every key from X11 programs, this is how a key pressed anywhere reaches the panel.
//
// The conversation: register the program's app id with the portal where it keeps such a registry,
// create a session that carries the shortcut (some portals read the shortcuts only from there), bind
// the shortcut unless the session's answer says it is bound already, then listen for Activated. Each
// portal request answers with a Response signal on a request object of its own; the portal's Response
// signals are subscribed to before the first request, and only the awaited request's answer is taken.
//
// Whoever owns the portal's name answers: every answer is read by its signature (platform/dbus_answer),
// and one of another shape counts as not offered, with a line in answer_refused.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

class GlobalShortcutPortal : public QObject {
    Q_OBJECT

public:
    struct Shortcut {
        QString id;                 // "toggle-panel"
        QString description;        // what the desktop's settings show beside it
        QString preferred_trigger;  // "ALT+1"
    };

    GlobalShortcutPortal(const QDBusConnection& bus, const QString& app_id, const Shortcut& shortcut,
                         QObject* parent = nullptr);

    // Starts the conversation; it ends in bound or in unavailable, never blocking.
    void start();

    // The portal's names, for tests that stand in for it.
    static QString service();
    static QString path();

    // The readers of the portal's answers, each reading only what has the signature it should have.
    // A Response signal: its code and results ("ua{sv}"); nothing, with *why, for another shape.
    struct Response {
        uint code = 0;
        QVariantMap results;
    };
    static std::optional<Response> read_response(const QDBusMessage& message, QString* why);
    // The session's object path in CreateSession's results; nothing, with *why, when there is none.
    static std::optional<QString> session_in(const QVariantMap& results, QString* why);
    // How the results describe the keys of shortcut `id` ("shortcuts", a(sa{sv})); empty when they list
    // none for it, and when the list has another shape (*why then says so).
    static QString trigger_in(const QVariantMap& results, const QString& id, QString* why);

signals:
    // The desktop has the shortcut; `trigger` is how it describes the keys (may be empty).
    void bound(const QString& trigger);
    // No portal, or no shortcut from it, and why.
    void unavailable(const QString& reason);
    // The shortcut was pressed.
    void activated();
    // An answer of another shape than it should have, taken as not offered: said once a conversation.
    void answer_refused(const QString& what);

private slots:
    void on_response(const QDBusMessage& message);
    void on_activated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                      const QVariantMap& options);

private:
    enum class Step { idle, version, create_session, bind, listening, failed };

    void ask_version();
    void register_app();
    void create_session();
    void bind_shortcuts();
    // A portal request: subscribes to its Response, then calls; a refused call ends in unavailable.
    void request(const QString& method, const QList<QVariant>& arguments, const QString& token);
    void fail(const QString& reason);
    QString request_path(const QString& token) const;
    // The session's name, the same at every start of the program (from its app id).
    QString session_token() const;
    QVariant shortcuts_argument() const;
    // How a portal's answer describes the keys of our shortcut; empty when it lists none for it.
    QString our_trigger_in(const QVariantMap& results);
    void refuse_once(const QString& what);

    QDBusConnection bus_;
    QString app_id_;
    Shortcut shortcut_;
    Step step_ = Step::idle;
    QString pending_request_;  // the request object whose Response is awaited
    QString session_;
    bool refusal_said_ = false;
};
