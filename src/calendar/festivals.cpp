#include "calendar/festivals.h"

#include "calendar/lunar_calendar.h"

namespace festivals {
namespace {

struct Festival {
    int month;
    int day;
    const char* name;
};

constexpr Festival by_lunar_date[] = {
    {1, 1, "春节"},  {1, 15, "元宵"}, {2, 2, "龙抬头"}, {5, 5, "端午"},  {7, 7, "七夕"},
    {7, 15, "中元"}, {8, 15, "中秋"}, {9, 9, "重阳"},   {12, 8, "腊八"}, {12, 23, "小年"},
};

}  // namespace

QString traditional_festival(const QDate& date)
{
    const lunar_calendar::LunarDate d = lunar_calendar::from_solar(date);
    if (!d.valid)
        return QString();
    // 除夕: the last day of the year, whatever the length of its last month.
    const lunar_calendar::LunarDate next = lunar_calendar::from_solar(date.addDays(1));
    if (next.valid && next.month == 1 && next.day == 1 && !next.leap)
        return QStringLiteral("除夕");
    if (d.leap)
        return QString();
    for (const Festival& f : by_lunar_date)
        if (f.month == d.month && f.day == d.day)
            return QString::fromUtf8(f.name);
    return QString();
}

}  // namespace festivals
