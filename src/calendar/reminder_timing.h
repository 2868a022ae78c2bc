#pragma once
// When the drinking reminder speaks, without widgets, timers or the bus: the caller asks at each minute
// of the clock, and says when it has reminded, when a cup was counted and when the person asked to be
// reminded later.
//
// Time is counted in whole minutes of the clock: an event (the start, a cup, a reminder) counts from
// the minute it fell in. A reminder is due `minutes` after the latest of: the start of counting (the
// panel started, reminders were switched on), the last cup, the last reminder, and today's start of
// the hours. "Later" makes one due 10 minutes on instead. Nothing is caught up: after a sleep or a time
// away over several intervals, one reminder is due, and the next counts from it.
//
// Nothing is due while reminders are off, on a day off when they are for working days only (what kind
// of day it is comes from DayKinds, as for the holiday list), outside the hours (from and to included),
// once the day's goal is reached, while the screen is locked, or while the person has been away (no
// input) for longer than the interval.
#include <QDateTime>
#include <QTime>
#include <functional>
#include <optional>

class DayKinds;

struct ReminderSetting {
    bool enabled = false;
    int minutes = 60;  // 1 to 240
    QTime from{9, 0};
    QTime to{18, 0};  // after from
    bool workdays_only = true;

    static constexpr int fewest_minutes = 1;
    static constexpr int most_minutes = 240;
    // Whether the values are ones the reminder can use: minutes in range, two valid times, from before to.
    bool usable() const;
    bool operator==(const ReminderSetting& o) const
    {
        return enabled == o.enabled && minutes == o.minutes && from == o.from && to == o.to &&
               workdays_only == o.workdays_only;
    }
    bool operator!=(const ReminderSetting& o) const { return !(*this == o); }
};

// What the desktop says of the person at the moment of a check.
struct Presence {
    bool locked = false;            // the screen is locked or the screen saver runs
    std::optional<qint64> idle_ms;  // since the last key or pointer input; nothing when not known
};

// Why no reminder is due; `due` when one is.
enum class ReminderQuiet { due, off, day_off, outside_hours, goal_met, not_yet, away };

class ReminderTiming {
public:
    using Clock = std::function<QDateTime()>;
    // How long "later" (稍后提醒) waits.
    static constexpr int snooze_minutes = 10;

    // Counting starts at the clock's present minute.
    ReminderTiming(Clock clock, const DayKinds& days, const ReminderSetting& setting = {});

    const ReminderSetting& setting() const { return setting_; }
    // A new setting. Switched on, counting starts anew from now; other changes keep what was counted.
    void set_setting(const ReminderSetting& setting);

    // Counting starts anew from now (a pause ended), forgetting a "later".
    void restart();
    // A cup was counted: the interval starts again.
    void cup_counted();
    // The person asked to be reminded later: due in snooze_minutes, whatever the interval.
    void snooze();
    // A reminder went out now.
    void reminded();

    // Whether a reminder is due now, before asking the desktop about the person: everything but `away`.
    ReminderQuiet due(int cups_today, int goal) const;
    // The same, with the person: `away` when due but the screen is locked or the person has been away
    // longer than the interval.
    ReminderQuiet check(int cups_today, int goal, const Presence& presence) const;
    // The minute at which the next reminder falls due, the goal, the hours and the kind of day aside.
    QDateTime next_due() const;

private:
    static qint64 minute_of(const QDateTime& time);
    qint64 now_minute() const;

    Clock clock_;
    const DayKinds& days_;
    ReminderSetting setting_;
    // The minute counting starts from, and the minute a "later" falls due (since the epoch). Moved
    // back when a check finds the clock set back before them.
    mutable qint64 counted_from_ = 0;
    mutable std::optional<qint64> snoozed_until_;
};
