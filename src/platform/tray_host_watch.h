#pragma once
// Waits for a tray host on the session bus. Desktops without an X11 tray (Wayland sessions: KDE,
// waybar, Xfce 4.18, GNOME with the AppIndicator extension) show tray icons through a
// StatusNotifierWatcher on the session bus, which often starts after the programs of the login. Qt
// asks only once, when the first tray icon is made, whether such a host is there, and keeps the
// answer for the process: an icon made before the host shows nowhere, then or later. So the icon is
// made once this says a host is registered.
//
// Whoever owns the watcher's name answers: the answer counts only as a boolean in a variant
// (platform/dbus_answer); one of another shape is no host, said once in answer_refused.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <optional>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

class TrayHostWatch : public QObject {
    Q_OBJECT

public:
    explicit TrayHostWatch(const QDBusConnection& bus, QObject* parent = nullptr);

    // True when a watcher runs on `bus` now and reports a registered host (asks and waits, briefly).
    // *refused (when given) says why an answer of another shape was not taken.
    static bool host_registered_now(const QDBusConnection& bus, QString* refused = nullptr);

    // The watcher's answer to IsStatusNotifierHostRegistered: true or false, or nothing for an error or
    // an answer of another shape (*why then says what came).
    static std::optional<bool> host_in_answer(const QDBusMessage& reply, QString* why);

    // Watches the bus from now on: host_ready comes once, as soon as a watcher reports a host (at
    // once, from the event loop, when one does already).
    void start();

signals:
    void host_ready();
    // The watcher answered in another shape than a boolean in a variant; said once.
    void answer_refused(const QString& what);

private slots:
    void found();

private:
    void ask_watcher();

    QDBusConnection bus_;
    QDBusServiceWatcher* service_watch_ = nullptr;
    bool done_ = false;
    bool refusal_said_ = false;
};
