#pragma once
// Tells when the compositor of a Wayland session gives the keyboard to another window. Under XWayland
// an X11 window learns nothing of what happens among Wayland windows, and sway gives the keyboard only
// to windows it manages, never to the panel: so the panel cannot lose it. sway says it on its IPC
// socket ($SWAYSOCK) instead: subscribed to window events, it sends one with "change": "focus" each
// time a window gets the keyboard (a click into another window, a key binding, a new window).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

class CompositorFocusWatch : public QObject {
    Q_OBJECT

public:
    // The IPC socket of the session's sway, from $SWAYSOCK; empty where there is none.
    static QString sway_socket();

    explicit CompositorFocusWatch(const QString& socket_path, QObject* parent = nullptr);
    ~CompositorFocusWatch() override;

    // Connects (to a socket of the user's own, with a process of the user's listening) and subscribes.
    // False with the reason when it cannot.
    bool start(QString* why);

    // The largest message taken from the compositor: a window event carries the window's tree node,
    // a few kilobytes; more is not the compositor's.
    static constexpr int max_message_bytes = 1 << 20;

signals:
    // Another window has the keyboard now.
    void focus_moved();
    // The compositor ended the connection or sent what is not its protocol; nothing more comes.
    void ended(const QString& why);

private:
    void read_available();
    void take_messages();
    void stop(const QString& why);

    QString socket_path_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> readable_;
    QByteArray pending_;
};
