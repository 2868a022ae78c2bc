#pragma once
// The drinking reminder: at the interval of config/drink_reminder.json, within its hours, a notice
// "该喝水了" with today's count and the goal, through the desktop's notification service, or, where
// there is none, in a small window of the panel's own near the tray. The notice answers 喝了一杯 (the
// panel counts the cup as ＋ does) or 稍后提醒 (again in 10 minutes); at most one stands, a new one takes
// the place of the one before. When it falls due, and when it keeps quiet, ReminderTiming decides.
//
// The panel hands it the kind-of-day source, a clock, today's count (a DrinkCount: the cups, the goal,
// a cup counted and told), where the tray icon is, and a connection to the session bus; it tells the
// reminder of each minute. A cup asked for on a notice is counted through the DrinkCount, whose
// cup_added starts the interval anew as ＋ does.
#include <QDBusConnection>
#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QRect>
#include <functional>
#include <memory>

#include "calendar/reminder_timing.h"

class DayKinds;
class DrinkCount;
class DesktopNotifications;
class ReminderWindow;
class SessionPresence;

class DrinkReminder : public QObject {
    Q_OBJECT

public:
    // The tray icon's rectangle (empty when there is none), where the reminder's own window goes.
    using TrayArea = std::function<QRect()>;

    // `count` outlives the reminder.
    DrinkReminder(const DayKinds& days, ReminderTiming::Clock clock, DrinkCount& count, TrayArea tray_area,
                  const QIcon& icon, const QDBusConnection& bus, QObject* parent = nullptr);
    ~DrinkReminder() override;

    // Reads config/drink_reminder.json (writing the default when there is none) and starts counting.
    // The file is followed: an edit by hand counts from the next minute, as the other settings files
    // are read at each use.
    void start();

    const ReminderSetting& setting() const;
    bool enabled() const { return setting().enabled; }
    // The window shown where there is no notification service; null before the first such reminder.
    ReminderWindow* window() const { return window_.get(); }

    // The notice's texts.
    static QString summary_text();
    static QString body_text(int cups, int goal, bool server_shows_actions);

public slots:
    // A minute has begun: a reminder that is due goes out.
    void minute_passed();
    // A cup was counted (＋ or 喝了一杯): the interval starts again; a notice standing is taken away.
    void cup_counted();
    // The tray entry 喝水提醒: switches reminders on or off and stores it.
    void set_enabled(bool on);
    // The settings window stored a new setting: it counts from now on.
    void reload();

signals:
    // 喝了一杯 was picked on a notice or in the window (the cup is counted through the DrinkCount).
    void drink_requested();
    // Switched on or off (the tray entry follows).
    void enabled_changed(bool on);
    // Lines for the panel's log.
    void log_info(const QString& line);
    void log_error(const QString& line);

private:
    void apply(const ReminderSetting& setting);
    void remind();
    void withdraw();
    void snooze();
    void show_in_window(const QString& body);
    void say_route(const QString& line);

    ReminderTiming timing_;
    DrinkCount& count_;
    TrayArea tray_area_;
    QIcon icon_;
    QDBusConnection bus_;
    DesktopNotifications* notifications_ = nullptr;  // made when reminders are first on
    SessionPresence* presence_ = nullptr;
    std::unique_ptr<ReminderWindow> window_;
    bool remind_when_ready_ = false;  // a reminder fell due while the service was being asked
    bool asked_again_ = false;        // this reminder asked a service whose answer was lost once more
    QString route_said_;              // the log's last line on which way reminders go
    QString file_seen_;               // the setting file's time and size when it was last read
};
