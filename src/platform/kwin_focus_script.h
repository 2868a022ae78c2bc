#pragma once
// Tells when KWin (KDE Plasma's compositor) makes another window active, in a Wayland session where
// the panel, under XWayland, sees nothing of Wayland windows. KWin runs scripts it is given over the
// session bus (org.kde.kwin.Scripting): at start the panel hands it a small script of its own, which
// calls the panel back (callDBus) with the process id of each window that becomes active; at the end
// the panel unloads it. Nothing is installed or switched on by the user.
//
// The calls are taken only from KWin's own connection, in the one shape the script sends
// (focus_report.h); a burst of them counts once.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>

class FocusReports;
class KwinFocusReceiver;

class KwinFocusScript : public QObject {
    Q_OBJECT

public:
    // The name KWin knows the script by; a script of this name still loaded (a panel that ended
    // without unloading it) is unloaded first.
    static QString plugin_name();
    // The script's text, calling back `service` (the panel's unique name on the bus).
    static QString script_text(const QString& service);

    explicit KwinFocusScript(const QDBusConnection& bus, QObject* parent = nullptr);
    // Unloads the script from KWin (a short wait for KWin's answer at the most).
    ~KwinFocusScript() override;

    // Asks KWin to load and run the script; every call is asynchronous: ends in watching or in
    // unavailable.
    void start();

    // The panel came in, its left edge at `left` (in KWin's coordinates). KWin does not manage it (it
    // stands above every window, notifications included, beyond the window manager's reach), so the
    // window that had the keyboard keeps it, and a click into that window would make no window
    // active that was not active before: nothing to report. While the panel is in, a second small
    // script takes the keyboard from every window, so that the next click into any window makes it
    // active and is reported, and keeps the desktop's notifications left of the panel, where they
    // are seen. It is unloaded when the panel has gone out.
    void panel_came_in(int left);
    void panel_went_out();
    static QString release_text(int left);

    // Calls waiting for the GUI thread: more are refused, so that a flood cannot pile up.
    static constexpr int max_waiting = 256;

signals:
    // Another program's window became active.
    void focus_moved();
    // The script runs in KWin.
    void watching();
    // KWin did not take the script (not running, or it said why).
    void unavailable(const QString& why);
    // A message that is not KWin's report came, the first one (why it was refused).
    void refused(const QString& why);

private:
    friend class KwinFocusReceiver;
    void arrived(const QDBusMessage& message);
    void owner_known(const QString& owner);
    // Runs the script of this name (written in the temporary folder already); then calls done.
    void load_and_run(const QString& name, std::function<void(const QString& why)> done);
    void run_loaded(std::function<void(const QString& why)> done);

    QDBusConnection bus_;
    QString kwin_;  // KWin's unique name on the bus
    QTemporaryDir dir_;
    bool loaded_ = false;
    bool release_loaded_ = false;
    bool releasing_ = false;  // a release is on its way
    FocusReports* reports_;
    std::unique_ptr<KwinFocusReceiver> receiver_;
    std::atomic<int> waiting_{0};
};
