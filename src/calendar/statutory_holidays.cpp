#include "calendar/statutory_holidays.h"

#include <algorithm>

#include "calendar/lunar_calendar.h"

namespace statutory_holidays {

namespace {
// The solar term 清明 in the list of terms (0 = 小寒).
constexpr int qingming_term = 6;
}  // namespace

QList<DayOff> days_off(int year)
{
    const QDate new_year = lunar_calendar::to_solar(year, 1, 1);
    const QDate duanwu = lunar_calendar::to_solar(year, 5, 5);
    const QDate zhongqiu = lunar_calendar::to_solar(year, 8, 15);
    const QDate qingming = lunar_calendar::term_date(year, qingming_term);
    if (!new_year.isValid() || !duanwu.isValid() || !zhongqiu.isValid() || !qingming.isValid())
        return {};
    QList<DayOff> days;
    const auto add = [&days](const QDate& date, const char* name) {
        // 中秋 may fall within 国庆's three days: that day keeps the name of 中秋, as in the notices.
        for (const DayOff& d : days)
            if (d.date == date)
                return;
        days.append({date, QString::fromUtf8(name)});
    };
    add(zhongqiu, "中秋节");
    add(QDate(year, 1, 1), "元旦");
    for (int i = -1; i <= 2; ++i)  // 除夕 and 正月初一 to 初三
        add(new_year.addDays(i), "春节");
    add(qingming, "清明节");
    add(QDate(year, 5, 1), "劳动节");
    add(QDate(year, 5, 2), "劳动节");
    add(duanwu, "端午节");
    for (int day = 1; day <= 3; ++day)
        add(QDate(year, 10, day), "国庆节");
    std::sort(days.begin(), days.end(), [](const DayOff& a, const DayOff& b) { return a.date < b.date; });
    return days;
}

QString day_off_name(const QDate& date)
{
    if (!date.isValid())
        return QString();
    for (const DayOff& d : days_off(date.year()))
        if (d.date == date)
            return d.name;
    return QString();
}

}  // namespace statutory_holidays
