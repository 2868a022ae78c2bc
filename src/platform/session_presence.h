#pragma once
// Whether the person is at the machine: the screen locked (the desktop's screen saver service on the
// session bus, org.freedesktop.ScreenSaver, GNOME's org.gnome.ScreenSaver or org.xfce.ScreenSaver,
// followed through its ActiveChanged signal), and how long no key or pointer input has come (X11: the MIT-SCREEN-SAVER
// extension, whose own screen saver running counts as locked too).
//
// In a Wayland session the X server of XWayland sees only the input that goes to X11 windows, so its
// idle time says nothing of the person: the idle time is not known there, and only a locked screen
// counts.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class SessionPresence : public QObject {
    Q_OBJECT

public:
    explicit SessionPresence(const QDBusConnection& bus, QObject* parent = nullptr);
    ~SessionPresence() override;

    // Subscribes to the screen savers' signals and asks each once whether it is active. Never blocks.
    void start();

    // The screen is locked, or a screen saver runs.
    bool locked() const;
    // Milliseconds since the last input; nothing where it cannot be known.
    std::optional<qint64> idle_ms() const;
    // Where the idle time comes from, or why it is not known, for the log.
    QString idle_source() const;

private slots:
    void on_active_changed(const QDBusMessage& message);

private:
    // Asks one screen saver whether it is active.
    void ask(const char* service, const char* path, const char* interface);

    QDBusConnection bus_;
    QSet<QString> active_;  // the screen saver services that report themselves active
    bool started_ = false;
};
