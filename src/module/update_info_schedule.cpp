// The minute tick: what the panel refreshes at the start of each minute.
#include <stdexcept>

#include "module/drink_counter.h"
#include "module/drink_reminders.h"
#include "module/holiday_years.h"
#include "module/minute_schedule.h"
#include "module/personal_dates_panel.h"
#include "module/update_info.h"
#include "my_pyqt_form.h"
#include "util/logger.h"

namespace minute_schedule {

QDateTime parse_tick(const QString& datetime_now_str)
{
    // Exactly "dddd-dd-dd dd:dd:dd" with ASCII digits (fromString alone takes other digits too).
    static const QString form = QStringLiteral("dddd-dd-dd dd:dd:dd");
    bool shaped = datetime_now_str.size() == form.size();
    for (int i = 0; shaped && i < form.size(); ++i) {
        const QChar c = datetime_now_str[i];
        shaped = form[i] == QLatin1Char('d') ? (c >= QLatin1Char('0') && c <= QLatin1Char('9')) : c == form[i];
    }
    const QDateTime tick = QDateTime::fromString(datetime_now_str, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!shaped || !tick.isValid())
        throw std::runtime_error(QStringLiteral("定时刷新: 时间文本 \"%1\" 不是 yyyy-MM-dd HH:mm:ss 格式")
                                     .arg(datetime_now_str)
                                     .toStdString());
    return tick;
}

Plan plan_for(const QDateTime& tick, const QDate& year_files_day, const QDateTime& previous_tick)
{
    Plan plan;
    // The minutes this tick stands for: its own, and those of a pause before it. Beyond ten minutes
    // every refresh fell due at least once.
    const qint64 minutes =
        previous_tick.isValid() && previous_tick < tick ? qBound<qint64>(1, previous_tick.secsTo(tick) / 60, 10) : 1;
    for (qint64 i = 0; i < minutes; ++i) {
        const int minute = tick.addSecs(-60 * i).time().minute();
        plan.weather = plan.weather || minute % 10 == 0;
        plan.holiday = plan.holiday || minute % 5 == 0;
    }
    plan.new_day = (tick.time().hour() == 0 && tick.time().minute() == 0) ||
                   (previous_tick.isValid() && previous_tick.date() != tick.date());
    if (plan.new_day) {
        plan.weather = true;
        plan.holiday = true;
    }
    // Once a day, at whatever minute the day's first tick comes (the machine may have slept through
    // midnight); a clock set back to an earlier day counts as another day too.
    plan.year_files = year_files_day.isValid() && tick.date() != year_files_day;
    return plan;
}

}  // namespace minute_schedule

namespace update_info {

void time_trigger_update(MyPyQtForm* main_object, const QString& datetime_now_str)
{
    try {
        const QDateTime tick = minute_schedule::parse_tick(datetime_now_str);
        const minute_schedule::Plan plan =
            minute_schedule::plan_for(tick, main_object->holiday_years_day, main_object->last_tick);
        main_object->last_tick = tick;
        // A new day: a log grown large starts a new file (the panel may run for weeks).
        if (plan.new_day)
            main_object->info_logger->turn_over_if_large();
        main_object->info_logger->info(QStringLiteral("定时刷新"));
        main_object->update_date_and_time_model(false);
        if (plan.weather)
            main_object->update_weather_info();
        if (plan.holiday)
            main_object->update_count_down_list_by_api();
        if (plan.year_files)
            holiday_years::fetch(main_object);
        // Under the clock's date: a new day (midnight, or the clock set back or forward) first loads its
        // own count, 0 for a day not counted yet; no day's record is written from another day's count.
        drink_counter::store_today(main_object);
    } catch (const std::exception& e) {
        main_object->info_logger->error(QString::fromUtf8(e.what()));
    }
    // After today's count is known, also when a step above failed.
    drink_reminders::minute_passed(main_object);
    personal_dates_panel::minute_passed(main_object);
}

}  // namespace update_info
