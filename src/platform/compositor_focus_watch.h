#pragma once
// Tells when the compositor of a Wayland session gives the keyboard to another window. Under XWayland
// an X11 window learns nothing of what happens among Wayland windows, and sway gives the keyboard only
// to windows it manages, never to the panel: so the panel cannot lose it. sway says it on its IPC
// socket ($SWAYSOCK) instead: subscribed to window events, it sends one with "change": "focus" each
// time a window gets the keyboard (a click into another window, a key binding, a new window).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRect>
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
    // False with the reason when it cannot. Asks for the workspaces at once.
    bool start(QString* why);

    // Asks again where the visible workspaces are (the answer comes as free_areas); also done by
    // itself whenever the compositor reports a change of workspaces.
    void ask_free_areas();

    // The largest message taken from the compositor: a window event carries the window's tree node,
    // a few kilobytes; more is not the compositor's.
    static constexpr int max_message_bytes = 1 << 20;

signals:
    // Another window has the keyboard now.
    void focus_moved();
    // The rectangles of the visible workspaces, one per output: the area the outputs leave free of
    // bars and other exclusive zones, in the compositor's layout coordinates (XWayland's root ones).
    void free_areas(const QList<QRect>& areas);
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
