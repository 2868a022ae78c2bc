/*
 * Looks for due reminders when told of a minute and when the book changes, records them as shown,
 * then puts them into one notice. start() has to come first: minute_passed does nothing until the
 * probe has been answered by ready or missing. Answers from the service and from the window's
 * buttons meet in answered, where standing_ tells which dates a snooze is for.
 */
#include "personal_dates/personal_date_reminder.h"

#include <QPushButton>

#include "calendar/personal_date_book.h"
#include "config/personal_dates_file.h"
#include "drink_reminder/reminder_notice.h"
#include "drink_reminder/reminder_window.h"
#include "platform/desktop_notifications.h"
#include "platform/failure.h"

namespace {
const QString done_key = QStringLiteral("done");
const QString tomorrow_key = QStringLiteral("tomorrow");
}  // namespace

// The book is held by reference and has to outlive this object. The clock is called without a
// check and so must be set, while an empty tray_area is allowed and gives a null QRect.
PersonalDateReminder::PersonalDateReminder(const PersonalDateBook& book, Clock clock, const QIcon& icon,
                                           const QDBusConnection& bus, std::function<QRect()> tray_area,
                                           QObject* parent)
    : QObject(parent), book_(book), clock_(std::move(clock)), icon_(icon), bus_(bus), tray_area_(std::move(tray_area))
{
}

// Defined here, where ReminderWindow is a complete type, as the unique_ptr needs that to delete
// it.
PersonalDateReminder::~PersonalDateReminder() = default;

void PersonalDateReminder::start()
{
    state_ = personal_dates_file::load_reminder_state();
    notifications_ = new DesktopNotifications(bus_, this);
    // The first check waits for the service's answer (or its absence), so that it goes the right way.
    connect(notifications_, &DesktopNotifications::ready, this, [this](const QStringList&, const QString& server) {
        emit log_info(QStringLiteral("纪念日提醒通过桌面通知服务 %1 显示").arg(server));
        if (!started_) {
            started_ = true;
            minute_passed();
        }
    });
    connect(notifications_, &DesktopNotifications::missing, this, [this](const QString& reason) {
        emit log_info(QStringLiteral("没有桌面通知服务 (%1), 纪念日提醒在面板自己的窗口中显示").arg(reason));
        if (!started_) {
            started_ = true;
            minute_passed();
        }
    });
    connect(notifications_, &DesktopNotifications::failed, this,
            [this](const QString& reason) { emit log_error(QStringLiteral("纪念日提醒未能显示: %1").arg(reason)); });
    connect(notifications_, &DesktopNotifications::action_invoked, this, [this](const QString& key) {
        if (key == done_key)
            answered(false);
        else if (key == tomorrow_key)
            answered(true);
    });
    // A date added or changed whose reminder time today has come is reminded at once, not a minute on.
    connect(&book_, &PersonalDateBook::changed, this, &PersonalDateReminder::minute_passed);
    // Comes last, so that the connections above are in place when the answer arrives.
    notifications_->probe();
}

void PersonalDateReminder::minute_passed()
{
    if (!started_ || (notifications_ && notifications_->asking()))
        return;
    const QDateTime now = clock_();
    const QList<personal_reminders::Due> due = personal_reminders::due(book_.dates(), state_, now);
    if (due.isEmpty())
        return;
    // Marked and stored before the notice goes out, so the next check works from a state that
    // already holds these reminders.
    personal_reminders::mark_shown(state_, due);
    personal_reminders::prune(state_, now.date());
    store();
    remind(due);
}

void PersonalDateReminder::remind(const QList<personal_reminders::Due>& due)
{
    standing_ = due;
    // Two reminders due together make one notice with a body of two lines, but two entries in the
    // log.
    QStringList lines;
    for (const personal_reminders::Due& d : due)
        lines << d.text;
    const QString body = lines.join(QLatin1Char('\n'));
    for (const QString& line : lines)
        emit log_info(QStringLiteral("纪念日提醒: %1").arg(line));
    if (notifications_ && notifications_->available()) {
        // A window shown while there was no service would otherwise stand beside the new notice.
        if (window_)
            window_->hide();
        DesktopNotifications::Notice notice = reminder_notice(icon_, summary_text(), body);
        if (notifications_->shows_actions())
            notice.actions = {{done_key, QStringLiteral("知道了")}, {tomorrow_key, QStringLiteral("明天再提醒")}};
        notifications_->show(notice);
        return;
    }
    if (!window_) {
        window_ = std::make_unique<ReminderWindow>();
        window_->setWindowIcon(icon_);
        window_->drink_button()->setText(QStringLiteral("知道了"));
        window_->later_button()->setText(QStringLiteral("明天再提醒"));
        connect(window_.get(), &ReminderWindow::drink_clicked, this, [this] { answered(false); });
        connect(window_.get(), &ReminderWindow::later_clicked, this, [this] { answered(true); });
    }
    window_->show_notice(summary_text(), body, tray_area_ ? tray_area_() : QRect());
}

void PersonalDateReminder::answered(bool again_tomorrow)
{
    if (window_)
        window_->hide();
    if (!again_tomorrow || standing_.isEmpty())
        return;
    // Reads standing_, so it comes before the clear; with the list then empty, a second request
    // for tomorrow returns early above.
    personal_reminders::snooze(state_, standing_, clock_());
    emit log_info(QStringLiteral("纪念日提醒明天再提醒"));
    standing_.clear();
    store();
}

void PersonalDateReminder::store()
{
    // A failed save is only logged: state_ keeps the marks in memory for the rest of this run.
    try {
        personal_dates_file::save_reminder_state(state_);
    } catch (const Failure& e) {
        emit log_error(QStringLiteral("纪念日提醒的记录未能保存: %1").arg(e.message()));
    }
}
