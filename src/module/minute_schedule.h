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
    bool weather = false;      // minute divisible by 10
    bool holiday = false;      // minute divisible by 5
    bool reset_count = false;  // 00:00
    bool year_files = false;   // the first tick of a day after the one the yearly holiday files were asked for
};
// year_files_day: the day the yearly holiday files were last asked for (invalid: never, and not now).
Plan plan_for(const QDateTime& tick, const QDate& year_files_day = QDate());

}  // namespace minute_schedule
