#pragma once
// Tells when GNOME Shell gives the keyboard to another window, in a Wayland session where the panel,
// under XWayland, sees nothing of Wayland windows. GNOME Shell tells only its extensions: the package
// ships a small one of ours (packaging/gnome-shell-extension/), which sends a signal on the session bus
// with the process id of the focused window each time it changes. GNOME installs extensions switched
// off: the user switches it on once (gnome-extensions enable, README), and the panel says so while it
// is off.
//
// Only the signals of GNOME Shell's own connection are taken, in the one shape the extension sends
// (focus_report.h); a burst of them counts once. Reports that begin after the start (the extension
// switched on while the panel runs) are taken as well.
#include <QDBusConnection>
#include <QObject>
#include <QString>

class FocusReports;

class GnomeFocusExtension : public QObject {
    Q_OBJECT

public:
    // The extension's id, as gnome-extensions names it.
    static QString uuid();

    explicit GnomeFocusExtension(const QDBusConnection& bus, QObject* parent = nullptr);

    // Asks GNOME Shell who it is on the bus and whether the extension is on; asynchronous: ends in
    // watching or in unavailable (the reports are still taken, should it be switched on later).
    void start();

    // The panel came in. It stands above every window without taking the keyboard, so the window
    // that had the keyboard keeps it, and a click into that window changes no focus to report: the
    // extension is asked to take the keyboard from every window while the panel is in.
    void panel_came_in();

signals:
    void focus_moved();
    // The extension is on: GNOME Shell reports the focus.
    void watching();
    // GNOME Shell is not on the bus, or the extension is missing or off (why says which).
    void unavailable(const QString& why);
    // A message that is not the extension's report came, the first one (why it was refused).
    void refused(const QString& why);

private slots:
    void arrived(const QDBusMessage& message);

private:
    void ask_extension_state();

    QDBusConnection bus_;
    QString shell_;  // GNOME Shell's unique name on the bus
    FocusReports* reports_;
};
