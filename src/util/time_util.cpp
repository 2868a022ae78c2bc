#include "util/time_util.h"

#include <QStringList>

#include "calendar/lunar_calendar.h"

namespace {
// Constellations from index 0, with the day of each month (January first) on which the next one begins.
const QStringList constellation_names = {QStringLiteral("魔羯"), QStringLiteral("水瓶"), QStringLiteral("双鱼"),
                                         QStringLiteral("牡羊"), QStringLiteral("金牛"), QStringLiteral("双子"),
                                         QStringLiteral("巨蟹"), QStringLiteral("狮子"), QStringLiteral("处女"),
                                         QStringLiteral("天秤"), QStringLiteral("天蝎"), QStringLiteral("射手")};
constexpr int constellation_cut_off[12] = {20, 19, 21, 21, 21, 22, 23, 23, 23, 23, 22, 22};
}  // namespace

QString get_chinese_date_str(const QDate& date)
{
    return QStringLiteral("%1年%2月%3日")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString get_week_str(const QDate& date)
{
    static const QString weekdays = QStringLiteral("一二三四五六日");
    if (!date.isValid())
        return QString();
    return QStringLiteral("星期") + weekdays[date.dayOfWeek() - 1];
}

QString get_lunar_calendar_str(const QDate& date)
{
    // "癸卯兔年 农历正月十四": the year's stem-branch name and animal, then the month and the day.
    const lunar_calendar::LunarDate lunar = lunar_calendar::from_solar(date);
    if (!lunar.valid)
        return QString();
    return lunar_calendar::stem_branch(lunar.year) + lunar_calendar::animal(lunar.year) + QStringLiteral("年 农历") +
           lunar_calendar::month_name(lunar.month, lunar.leap) + lunar_calendar::day_name(lunar.day);
}

QString get_constellation(const QDate& date)
{
    if (!date.isValid())
        return QString();
    int index = date.month();
    if (date.day() < constellation_cut_off[date.month() - 1])
        --index;
    if (index == 12)
        index = 0;
    return constellation_names[index] + QStringLiteral("座");
}

int week_of_year(const QDate& date)
{
    if (!date.isValid())
        return 0;
    // Week 0 holds the days before the year's first Monday; the block counts from 1.
    const int day_of_year = date.dayOfYear() - 1;
    const int weekday = date.dayOfWeek() - 1;  // Monday 0
    return (day_of_year + 7 - weekday) / 7 + 1;
}

QString get_week_by_year(const QDate& date)
{
    return date.isValid() ? QStringLiteral("第 %1 周").arg(week_of_year(date)) : QString();
}

QString get_holiday(const QDate& date) { return lunar_calendar::solar_term(date).remove(QStringLiteral("无")); }

QString get_date_block_str(const QDate& date)
{
    return get_chinese_date_str(date) + QStringLiteral(" ") + get_week_str(date) + QStringLiteral("\n") +
           get_lunar_calendar_str(date) + QStringLiteral("\n") + get_constellation(date) + QStringLiteral(" ") +
           get_week_by_year(date) + QStringLiteral(" ") + get_holiday(date);
}
