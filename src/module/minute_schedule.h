#pragma once
// The pure parts of the minute tick: reading its timestamp and deciding what the tick refreshes.
#include <QDateTime>
#include <QString>

namespace minute_schedule {

// Reads the tick's text "yyyy-MM-dd HH:mm:ss" (exactly 19 characters, ASCII digits, a real date and
// time). Throws std::runtime_error naming the text otherwise.
QDateTime parse_tick(const QString& datetime_now_str);

// What one tick does besides logging, refreshing the date block and storing today's count.
struct Plan {
    bool weather = false;     // minute divisible by 10
    bool holiday = false;     // minute divisible by 5
    bool new_day = false;     // the first tick of a date: 00:00, or the first after a pause over midnight
    bool year_files = false;  // the first tick of a day after the one the yearly holiday files were asked for
};
// year_files_day: the day the yearly holiday files were last asked for (invalid: never, and not now).
// previous_tick: the tick handled before this one (invalid: none). A tick more than a minute after it
// (the machine slept, the process was stopped) runs once every refresh that fell due in between; a
// tick on another date than it (midnight passed, the clock set back or forward across one) refreshes
// the weather and the holiday list, whose first day is today.
Plan plan_for(const QDateTime& tick, const QDate& year_files_day = QDate(),
              const QDateTime& previous_tick = QDateTime());

}  // namespace minute_schedule
