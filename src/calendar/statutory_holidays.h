#pragma once
// The days off that the law itself fixes for everybody (全国年节及纪念日放假办法, as in force since
// 2025-01-01), for a year whose yearly notice the program does not have:
//   元旦     1 January
//   春节     农历除夕 and 正月初一 to 初三 (除夕 is the last day of the twelfth lunar month, 廿九 or 三十)
//   清明节   the day of the solar term 清明
//   劳动节   1 and 2 May
//   端午节   农历五月初五
//   中秋节   农历八月十五
//   国庆节   1 to 3 October
// What only the notice decides (a day off moved from a weekend, make-up working days) is not here.
// Lunar days come from lunar_calendar, so the years are those of its table (1901..2100); outside them
// the list is empty.
#include <QDate>
#include <QList>
#include <QString>

namespace statutory_holidays {

struct DayOff {
    QDate date;
    QString name;  // 元旦, 春节 (除夕 included), 清明节, 劳动节, 端午节, 中秋节, 国庆节
};

// The year's days off by law, in date order: 13 days, 12 when 中秋 falls on 1 to 3 October (that day
// is named 中秋节); empty outside 1901..2100.
QList<DayOff> days_off(int year);

// The name of the day off by law that falls on the date, or an empty text.
QString day_off_name(const QDate& date);

}  // namespace statutory_holidays
