#pragma once
// The desktop's notification service, org.freedesktop.Notifications on the session bus (GNOME Shell,
// Plasma, xfce4-notifyd, mako, dunst ...): what it can do, a notice that replaces the one shown before,
// and the actions a person picks on it. Every call is asynchronous with a time limit; nothing waits.
//
// Only signals from the service's owner are taken (the bus names their sender), with the signature
// the interface gives them, for the notice shown last, and naming one of its own action keys.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class QDBusServiceWatcher;

class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    struct Notice {
        QString app_name;
        QString app_icon;       // a theme icon's name
        QImage image;           // sent as the image-data hint; none when null
        QString desktop_entry;  // the desktop-entry hint: the menu entry's name without ".desktop"
        QString summary;
        QString body;                            // plain text
        QList<QPair<QString, QString>> actions;  // key, label
    };

    explicit DesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);

    // Asks the service what it can do: ends in ready, or in missing. Once missing, the service is
    // asked again by itself when its name appears on the bus.
    void probe();
    bool available() const { return state_ == State::ready; }
    // The service is being asked (probe has not ended yet).
    bool asking() const { return state_ == State::probing; }
    // Missing only because its answer was lost or late: worth asking again at the next use.
    bool worth_asking_again() const { return state_ == State::missing && lost_; }
    // Whether the service shows the actions of a notice ("actions" among its capabilities).
    bool shows_actions() const { return capabilities_.contains(QStringLiteral("actions")); }

    // Shows the notice in place of the one shown before (its replaces_id). A refused call ends in failed.
    void show(const Notice& notice);
    // Takes the notice shown last off the screen, if it is still there.
    void close();
    // A notice shown is still there, as far as the service has told.
    bool standing() const { return standing_ || sending_; }

    static QString service();
    static QString path();
    static QString interface_name();

signals:
    // The service answered: its capabilities and its name ("xfce4-notifyd 0.8.2"; may be empty).
    void ready(const QStringList& capabilities, const QString& server);
    // No service on the bus, or none that answers; and why.
    void missing(const QString& reason);
    // A person picked the action with this key on the notice shown last.
    void action_invoked(const QString& key);
    // The notice shown last is gone from the screen (closed, dismissed, expired).
    void closed();
    // A notice could not be shown, and why.
    void failed(const QString& reason);

private slots:
    void on_action_invoked(const QDBusMessage& message);
    void on_notification_closed(const QDBusMessage& message);

private:
    enum class State { idle, probing, ready, missing };

    void ask_server_information(const QStringList& capabilities);
    void send(const Notice& notice);
    void set_missing(const QString& reason);

    QDBusConnection bus_;
    State state_ = State::idle;
    bool lost_ = false;  // the last probe had no answer in time
    QStringList capabilities_;
    QDBusServiceWatcher* watcher_ = nullptr;
    uint shown_id_ = 0;           // the notice shown last; 0 before the first
    bool sending_ = false;        // a Notify call waits for its answer
    std::optional<Notice> next_;  // shown once that answer is in
    QStringList action_keys_;     // of the notice shown last
    bool standing_ = false;
    bool close_when_sent_ = false;  // close() came while the notice was on its way
};
