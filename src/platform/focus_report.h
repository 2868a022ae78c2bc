#pragma once
// What a Wayland desktop's own part (a KWin script, a GNOME Shell extension of ours) says over the
// session bus when another window becomes active. Under XWayland the panel learns nothing of Wayland
// windows: the compositor tells, in one message of one shape, the process id of the window that is
// active now as a text ("" when none is).
//
// Any program on the session bus can send the same: a message counts only when it comes from the
// desktop's own connection (the unique name that owns the compositor's or the shell's well-known
// name, asked when the watch starts), on our path and interface, with exactly that signature. A burst
// of reports (a flood, or the desktop's own quick succession) slides the panel out once.
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>

namespace focus_report {

// The object, interface and member the desktop's part reports on.
inline const char* const path = "/org/vantor/DesktopTool/FocusWatch";
inline const char* const interface = "org.vantor.DesktopTool.FocusWatch";
inline const char* const member = "WindowActivated";

enum class Verdict {
    other_window,    // another program's window is active: the panel goes
    own_window,      // the panel's own, or one it opened
    nothing_active,  // no window is active (a desktop that closed the last one, say)
    refused,         // not the desktop's report: another sender, path, interface or shape
};

struct Reading {
    Verdict verdict;
    QString why;  // for a refused message: what was wrong with it
};

// What `message` says, from `desktop` (the desktop's unique name; empty: none known yet, and every
// message is refused), to a panel of process id `own_pid`. `type` is the kind of message the desktop
// sends: a method call (KWin's callDBus) or a signal (the GNOME extension).
Reading read(const QDBusMessage& message, QDBusMessage::MessageType type, const QString& desktop, qint64 own_pid);

}  // namespace focus_report

// Turns the desktop's readings into one focus_moved per burst: the first report of another window
// starts a short wait, in which further reports count for nothing more; a refused message is told once
// (with why) and never moves the panel.
class FocusReports : public QObject {
    Q_OBJECT

public:
    explicit FocusReports(QObject* parent = nullptr);

    // How long a burst of reports is gathered into one.
    static constexpr int burst_ms = 40;

    void take(const focus_report::Reading& reading);
    // How many messages were refused so far.
    int refused() const { return refused_; }

signals:
    void focus_moved();
    // The first refused message, once (a flood of them is no log flood).
    void first_refused(const QString& why);

private:
    QTimer burst_;
    int refused_ = 0;
};
