#pragma once
// The reminders of the user's own dates: at their time, once, through the desktop's notification service
// as the drinking reminder's notices go (actions 知道了 and 明天再提醒 where the service shows actions),
// or, where there is none, in the panel's own small window near the tray. When they are due is
// personal_reminders' (calendar/personal_reminder_timing); what was shown is kept in
// config/personal_reminders.json, so that a later start the same day does not remind again, and a
// reminder missed while the program was not running or the machine slept goes out at the first minute
// of that day after it.
//
// The panel hands it the book of dates, a clock, the program's icon, a session bus and where the tray
// icon is; it tells it of each minute. A change of the book is looked at at once: a date added whose
// reminder time has come today is reminded then.
#include <QDBusConnection>
#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QRect>
#include <functional>
#include <memory>

#include "calendar/personal_reminder_timing.h"

class DesktopNotifications;
class PersonalDateBook;
class ReminderWindow;

class PersonalDateReminder : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    PersonalDateReminder(const PersonalDateBook& book, Clock clock, const QIcon& icon, const QDBusConnection& bus,
                         std::function<QRect()> tray_area, QObject* parent = nullptr);
    ~PersonalDateReminder() override;

    // Reads what was shown and asks the service what it can do; the first check follows its answer.
    void start();
    // The panel's own window, where there is no service; null before the first such notice.
    ReminderWindow* window() const { return window_.get(); }

    static QString summary_text() { return QStringLiteral("纪念日提醒"); }

public slots:
    // A minute has begun (also the first after a suspend): the reminders due go out.
    void minute_passed();

signals:
    void log_info(const QString& line);
    void log_error(const QString& line);

private:
    void remind(const QList<personal_reminders::Due>& due);
    void answered(bool again_tomorrow);
    void store();

    const PersonalDateBook& book_;
    Clock clock_;
    QIcon icon_;
    QDBusConnection bus_;
    std::function<QRect()> tray_area_;
    DesktopNotifications* notifications_ = nullptr;
    std::unique_ptr<ReminderWindow> window_;
    personal_reminders::State state_;
    QList<personal_reminders::Due> standing_;  // the reminders of the notice shown last
    bool started_ = false;
};
