#pragma once
// Waits for a tray host on the session bus. Desktops without an X11 tray (Wayland sessions: KDE,
// waybar, Xfce 4.18, GNOME with the AppIndicator extension) show tray icons through a
// StatusNotifierWatcher on the session bus, which often starts after the programs of the login. Qt
// asks only once, when the first tray icon is made, whether such a host is there, and keeps the
// answer for the process: an icon made before the host shows nowhere, then or later. So the icon is
// made once this says a host is registered.
#include <QDBusConnection>
#include <QObject>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

class TrayHostWatch : public QObject {
    Q_OBJECT

public:
    explicit TrayHostWatch(const QDBusConnection& bus, QObject* parent = nullptr);

    // True when a watcher runs on `bus` now and reports a registered host (asks and waits, briefly).
    static bool host_registered_now(const QDBusConnection& bus);

    // Watches the bus from now on: host_ready comes once, as soon as a watcher reports a host (at
    // once, from the event loop, when one does already).
    void start();

signals:
    void host_ready();

private slots:
    void found();

private:
    void ask_watcher();

    QDBusConnection bus_;
    QDBusServiceWatcher* service_watch_ = nullptr;
    bool done_ = false;
};
