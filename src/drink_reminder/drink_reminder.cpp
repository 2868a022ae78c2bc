/*
 * Turns the minute's tick into a drinking reminder and settles which way it is shown.
 * minute_passed rereads the setting file if it changed, asks timing_ whether a reminder is due and
 * leaves the rest to remind, which uses notifications_ or, where no service is available, window_.
 * While the service has yet to answer, the reminder waits in remind_when_ready_, and the ready or
 * missing signal calls remind again. A cup picked on a notice travels as drink_requested through
 * count_ and back to cup_counted. start loads the setting, and apply makes the bus objects the
 * first time reminders are on.
 */
#include "drink_reminder/drink_reminder.h"

#include <QFileInfo>
#include <exception>

#include "config/drink_reminder_setting.h"
#include "config/json_file.h"
#include "drink_reminder/reminder_notice.h"
#include "drink_reminder/reminder_window.h"
#include "platform/desktop_notifications.h"
#include "platform/session_presence.h"
#include "util/drink_count.h"

namespace {

// These keys go out with the notice's actions and come back in action_invoked, so both ends must
// use the same constants.
const QString drink_key = QStringLiteral("drink");
const QString later_key = QStringLiteral("later");

// For the log: 60 minutes from 09:00 to 18:00 on working days gives "每60分钟, 09:00-18:00, 只在工作日".
QString setting_line(const ReminderSetting& s)
{
    return QStringLiteral("每%1分钟, %2-%3%4")
        .arg(s.minutes)
        .arg(s.from.toString(QStringLiteral("HH:mm")), s.to.toString(QStringLiteral("HH:mm")),
             s.workdays_only ? QStringLiteral(", 只在工作日") : QString());
}

}  // namespace

DrinkReminder::DrinkReminder(const DayKinds& days, ReminderTiming::Clock clock, DrinkCount& count, TrayArea tray_area,
                             const QIcon& icon, const QDBusConnection& bus, QObject* parent)
    : QObject(parent),
      timing_(std::move(clock), days),
      count_(count),
      tray_area_(std::move(tray_area)),
      icon_(icon),
      bus_(bus)
{
    // A request only asks for the cup; the interval restarts on cup_added, so a cup counted
    // elsewhere through the same DrinkCount has the same effect.
    connect(this, &DrinkReminder::drink_requested, &count_, &DrinkCount::add_cup);
    connect(&count_, &DrinkCount::cup_added, this, &DrinkReminder::cup_counted);
}

// Defined here, where ReminderWindow is a complete type, which the unique_ptr needs to delete it.
DrinkReminder::~DrinkReminder() = default;

const ReminderSetting& DrinkReminder::setting() const { return timing_.setting(); }

QString DrinkReminder::summary_text() { return QStringLiteral("该喝水了"); }

QString DrinkReminder::body_text(int cups, int goal, bool server_shows_actions)
{
    QString body = QStringLiteral("今天已喝%1杯,目标%2杯").arg(cups).arg(goal);
    if (!server_shows_actions)
        body += QStringLiteral("\n喝了水请在面板上按＋记一杯");
    return body;
}

namespace {

// What tells an edit of the setting file: its time and its size (a stat, once a minute).
QString file_state()
{
    // A missing file gives an empty text, so deleting the file counts as a change, while a file
    // that stays missing does not.
    const QFileInfo file(json_file::config_path(QStringLiteral("drink_reminder.json")));
    return file.exists() ? QStringLiteral("%1 %2").arg(file.lastModified().toMSecsSinceEpoch()).arg(file.size())
                         : QString();
}

}  // namespace

void DrinkReminder::start()
{
    // Keeps its defaults if the read throws, so there is a setting to apply even with a broken
    // file.
    ReminderSetting setting;
    try {
        setting = get_drink_reminder_setting();
    } catch (const std::exception& e) {
        emit log_error(QStringLiteral("读取喝水提醒设置失败,错误信息:%1").arg(QString::fromUtf8(e.what())));
    }
    // Taken after the read, which may itself write the default file, and after a failed read too,
    // so that an unchanged broken file is logged once and not every minute.
    file_seen_ = file_state();
    apply(setting);
}

void DrinkReminder::reload() { start(); }

void DrinkReminder::set_enabled(bool on)
{
    if (on == enabled())
        return;
    ReminderSetting setting = timing_.setting();
    setting.enabled = on;
    try {
        set_drink_reminder_setting(setting);
    } catch (const std::exception& e) {
        // Switched all the same for this run; the log says that it will not be remembered.
        emit log_error(QStringLiteral("保存喝水提醒设置失败(本次运行仍然%1),错误信息:%2")
                           .arg(on ? QStringLiteral("开启") : QStringLiteral("关闭"), QString::fromUtf8(e.what())));
    }
    // file_seen_ is left as it was: a store that changed the file's time or size makes the next
    // minute read it back, and after a failed store that left the file untouched the switch holds.
    apply(setting);
}

void DrinkReminder::apply(const ReminderSetting& setting)
{
    // A copy, because setting() hands out a reference and set_setting would change the value under
    // the comparisons below.
    const ReminderSetting before = timing_.setting();
    timing_.set_setting(setting);
    // While reminders stay off, a changed interval or changed hours are not logged.
    if (setting.enabled != before.enabled || (setting.enabled && setting != before))
        emit log_info(setting.enabled ? QStringLiteral("喝水提醒已开启: %1").arg(setting_line(setting))
                                      : QStringLiteral("喝水提醒已关闭"));
    if (setting.enabled != before.enabled)
        emit enabled_changed(setting.enabled);
    if (!setting.enabled) {
        withdraw();
        // A reminder still waiting for the service's answer must not go out once reminders are
        // off.
        remind_when_ready_ = false;
        return;
    }
    if (!notifications_) {
        // Asked for only once reminders are on: a panel without them says nothing on the bus.
        notifications_ = new DesktopNotifications(bus_, this);
        connect(notifications_, &DesktopNotifications::ready, this, [this](const QStringList&, const QString& server) {
            const QString name = server.isEmpty() ? QString() : QStringLiteral("(%1)").arg(server);
            say_route(
                notifications_->shows_actions()
                    ? QStringLiteral("喝水提醒通过桌面的通知服务%1发出, 通知上有\"喝了一杯\"和\"稍后提醒\"").arg(name)
                    : QStringLiteral("喝水提醒通过桌面的通知服务%1发出; 它不显示按钮, "
                                     "通知上写着请在面板上按＋")
                          .arg(name));
            if (remind_when_ready_) {
                remind_when_ready_ = false;
                remind();
            }
        });
        connect(notifications_, &DesktopNotifications::missing, this, [this](const QString& reason) {
            say_route(QStringLiteral("桌面没有可用的通知服务(%1), 喝水提醒用面板自己的小窗口显示在托盘旁").arg(reason));
            if (remind_when_ready_) {
                remind_when_ready_ = false;
                remind();
            }
        });
        connect(notifications_, &DesktopNotifications::failed, this, [this](const QString& reason) {
            emit log_error(QStringLiteral("喝水提醒没能通过通知服务发出(%1), 改用面板自己的小窗口").arg(reason));
            // remind has already reported this reminder to timing_, so it is shown directly. The
            // true leaves out the hint about ＋, since the window has its own button for a cup; the
            // new probe settles the way of the next reminder.
            show_in_window(body_text(count_.cups_today(), count_.goal(), true));
            notifications_->probe();
        });
        connect(notifications_, &DesktopNotifications::action_invoked, this, [this](const QString& key) {
            if (key == drink_key)
                emit drink_requested();
            else if (key == later_key)
                snooze();
        });
        presence_ = new SessionPresence(bus_, this);
        presence_->start();
        emit log_info(presence_->idle_source());
        // Asked last, when the handlers above are connected, so that no answer is missed.
        notifications_->probe();
    }
}

void DrinkReminder::say_route(const QString& line)
{
    // The service can be probed many times in a run; the log gets a line only when the way
    // changes.
    if (line == route_said_)
        return;
    route_said_ = line;
    emit log_info(line);
}

void DrinkReminder::minute_passed()
{
    // The file edited by hand since it was read: read anew.
    if (file_state() != file_seen_)
        start();
    const int cups = count_.cups_today();
    const int goal = count_.goal();
    // Asked first without the user's presence, so that the lock and idle state are queried only
    // when a reminder would otherwise go out.
    const ReminderQuiet quiet = timing_.due(cups, goal);
    if (quiet == ReminderQuiet::goal_met || quiet == ReminderQuiet::off) {
        // A notice about a goal reached (a new goal, a count from another way) says nothing true now.
        withdraw();
        return;
    }
    if (quiet != ReminderQuiet::due)
        return;
    Presence presence;
    if (presence_) {
        presence.locked = presence_->locked();
        presence.idle_ms = presence_->idle_ms();
    }
    if (timing_.check(cups, goal, presence) != ReminderQuiet::due)
        return;
    remind();
}

void DrinkReminder::remind()
{
    if (notifications_ && notifications_->asking()) {
        // The service is still being asked (just after start-up, or after a refused notice): its answer
        // decides which way this reminder goes.
        remind_when_ready_ = true;
        return;
    }
    // The first pass sets the flag and returns; the answer calls remind again, and the flag then
    // lets the reminder through even if that answer was lost too.
    if (notifications_ && notifications_->worth_asking_again() && !asked_again_) {
        // The service's answer was lost or late, once: it is asked again now, and decides this reminder.
        asked_again_ = true;
        remind_when_ready_ = true;
        notifications_->probe();
        return;
    }
    asked_again_ = false;
    // Reported only past both early returns, so a reminder that is still waiting does not restart
    // the interval.
    timing_.reminded();
    const int cups = count_.cups_today();
    const int goal = count_.goal();
    if (notifications_ && notifications_->available()) {
        // The last reminder may have gone to the window; hidden here, it does not stand beside the
        // new notice.
        if (window_)
            window_->hide();
        const bool actions = notifications_->shows_actions();
        DesktopNotifications::Notice notice = reminder_notice(icon_, summary_text(), body_text(cups, goal, actions));
        if (actions)
            notice.actions = {{drink_key, QStringLiteral("喝了一杯")}, {later_key, QStringLiteral("稍后提醒")}};
        notifications_->show(notice);
        return;
    }
    show_in_window(body_text(cups, goal, true));
}

void DrinkReminder::show_in_window(const QString& body)
{
    if (!window_) {
        window_ = std::make_unique<ReminderWindow>();
        window_->setWindowIcon(icon_);
        connect(window_.get(), &ReminderWindow::drink_clicked, this, &DrinkReminder::drink_requested);
        connect(window_.get(), &ReminderWindow::later_clicked, this, &DrinkReminder::snooze);
    }
    // Without a tray_area_ function the rectangle is empty, and the window goes to the corner of
    // the work area.
    window_->show_notice(summary_text(), body, tray_area_ ? tray_area_() : QRect());
}

void DrinkReminder::cup_counted()
{
    timing_.cup_counted();
    withdraw();
}

void DrinkReminder::snooze()
{
    timing_.snooze();
    emit log_info(QStringLiteral("喝水提醒: %1分钟后再提醒").arg(ReminderTiming::snooze_minutes));
}

void DrinkReminder::withdraw()
{
    // Either way may hold the standing notice, so both are cleared.
    if (notifications_)
        notifications_->close();
    if (window_)
        window_->hide();
}
