/*
 * Counts minutes from the last event and tells whether a reminder is due, or why not. The state is
 * two minute numbers: where counting starts and, if asked for, when a "later" ends. due() tests
 * the setting, the day, the hours and the goal before the time from next_due(), and check() adds
 * the person's presence. None of these restarts the count, so the caller must report a reminder
 * through reminded().
 */
#include "calendar/reminder_timing.h"

#include <algorithm>

#include "calendar/day_kinds.h"

bool ReminderSetting::usable() const
{
    return minutes >= fewest_minutes && minutes <= most_minutes && from.isValid() && to.isValid() && from < to;
}

// `days` is kept by reference and must outlive this object. The clock is called during
// construction, so it must be callable already.
ReminderTiming::ReminderTiming(Clock clock, const DayKinds& days, const ReminderSetting& setting)
    : clock_(std::move(clock)), days_(days), setting_(setting)
{
    restart();
}

qint64 ReminderTiming::minute_of(const QDateTime& time)
{
    // Division alone rounds towards zero: second -1 would give minute 0, while (-1 - 59) / 60
    // gives -1.
    const qint64 seconds = time.toSecsSinceEpoch();
    // Whole minutes, rounded down also before the epoch.
    return seconds >= 0 ? seconds / 60 : (seconds - 59) / 60;
}

qint64 ReminderTiming::now_minute() const { return minute_of(clock_()); }

void ReminderTiming::set_setting(const ReminderSetting& setting)
{
    // Compared before setting_ is overwritten, as the old value is needed.
    const bool switched_on = setting.enabled && !setting_.enabled;
    setting_ = setting;
    if (switched_on)
        restart();
}

void ReminderTiming::restart()
{
    counted_from_ = now_minute();
    snoozed_until_.reset();
}

// A cup and a reminder start the count anew, as a restart does.
void ReminderTiming::cup_counted() { restart(); }

void ReminderTiming::snooze() { snoozed_until_ = now_minute() + snooze_minutes; }

void ReminderTiming::reminded() { restart(); }

QDateTime ReminderTiming::next_due() const
{
    const QDateTime now = clock_();
    const qint64 now_min = minute_of(now);
    // A clock set back behind the last event counts from its present minute, not from a future one.
    if (counted_from_ > now_min)
        counted_from_ = now_min;
    // A "later" is never more than 10 minutes ahead: set at minute 1000 it ends at 1010, and with
    // the clock back at 900 it moves to 910.
    if (snoozed_until_ && *snoozed_until_ > now_min + snooze_minutes)
        snoozed_until_ = now_min + snooze_minutes;
    qint64 from = counted_from_;
    const QDateTime hours_start(now.date(), setting_.from);
    const qint64 hours_start_min = hours_start.isValid() ? minute_of(hours_start) : from;
    // With hours from 9:00, a count begun at 8:30 and 60 minutes, the reminder falls due at 10:00,
    // not 9:30.
    from = std::max(from, hours_start_min);
    // A "later" asked for today; one that fell due after yesterday's hours is forgotten with them.
    const qint64 due = snoozed_until_ && *snoozed_until_ >= hours_start_min ? *snoozed_until_ : from + setting_.minutes;
    return QDateTime::fromSecsSinceEpoch(due * 60);
}

ReminderQuiet ReminderTiming::due(int cups_today, int goal) const
{
    if (!setting_.enabled || !setting_.usable())
        return ReminderQuiet::off;
    const QDateTime now = clock_();
    if (setting_.workdays_only && !days_.working_day(now.date()))
        return ReminderQuiet::day_off;
    // Seconds are dropped so that the whole last minute counts: 18:00:59 is still inside hours
    // ending at 18:00.
    const QTime minute(now.time().hour(), now.time().minute());
    if (minute < setting_.from || minute > setting_.to)
        return ReminderQuiet::outside_hours;
    if (cups_today >= goal)
        return ReminderQuiet::goal_met;
    if (minute_of(now) < minute_of(next_due()))
        return ReminderQuiet::not_yet;
    return ReminderQuiet::due;
}

ReminderQuiet ReminderTiming::check(int cups_today, int goal, const Presence& presence) const
{
    const ReminderQuiet quiet = due(cups_today, goal);
    if (quiet != ReminderQuiet::due)
        return quiet;
    // Unknown idle time does not count as away. The count goes on meanwhile, so the reminder can
    // go out at a later check once the person is back.
    if (presence.locked || (presence.idle_ms && *presence.idle_ms > qint64(setting_.minutes) * 60 * 1000))
        return ReminderQuiet::away;
    return ReminderQuiet::due;
}
