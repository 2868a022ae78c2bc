#include "calendar/holiday_calendar.h"

#include <QStringList>

#include "calendar/holiday_calendar_data.h"

// Table layout (written by tools/gen_holiday_table.js): runs[] holds, year by year, the runs of consecutive
// days that do not follow their weekday, each as month, first day, number of days and kind (make_up for
// a make-up working day, 1 + an index into day_off_names for a day off). A run never crosses the end of a
// year; year y's runs are runs[year_runs[y - first_year]] up to runs[year_runs[y - first_year + 1]].

namespace holiday_calendar {
namespace {

namespace data = holiday_calendar_data;

constexpr int year_count = data::last_year - data::first_year + 1;
static_assert(sizeof(data::year_runs) / sizeof(data::year_runs[0]) == year_count + 1, "one start per year and the end");
static_assert(data::year_runs[year_count] == sizeof(data::runs) / sizeof(data::runs[0]), "the last year ends the runs");

const QStringList weekdays = {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                              QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                              QStringLiteral("星期日")};

bool is_weekend(const QDate& date) { return date.dayOfWeek() >= 6; }

}  // namespace

int first_year() { return data::first_year; }
int last_year() { return data::last_year; }
bool covers(int year) { return year >= first_year() && year <= last_year(); }

QString day_kind(const QDate& date)
{
    if (!date.isValid())
        return QString();
    if (covers(date.year())) {
        const int y = date.year() - first_year();
        for (int i = data::year_runs[y]; i < data::year_runs[y + 1]; ++i) {
            const data::Run& run = data::runs[i];
            const qint64 start = QDate(date.year(), run.month, run.day).toJulianDay();
            const qint64 offset = date.toJulianDay() - start;
            if (offset < 0 || offset >= run.days)
                continue;
            if (run.kind == data::make_up)
                return QStringLiteral("调休日");
            return QString::fromUtf8(data::day_off_names[run.kind - 1]);
        }
    }
    return is_weekend(date) ? QStringLiteral("周末") : QStringLiteral("工作日");
}

QString weekday_text(const QDate& date) { return date.isValid() ? weekdays[date.dayOfWeek() - 1] : QString(); }

}  // namespace holiday_calendar
