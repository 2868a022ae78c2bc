#pragma once
// China's official day arrangements (which days are off for a holiday, which weekend days are worked), from a
// table compiled in (holiday_calendar_data.h) that covers whole years; the holiday list uses it when the
// content API is not set or does not answer. A date here is a calendar day as the caller reads it on the
// local clock.
//
// Outside the covered years the weekday alone decides: 工作日 from Monday to Friday, 周末 on Saturday and
// Sunday.
#include <QDate>
#include <QString>

namespace holiday_calendar {

// The first and last year whose arrangements the table holds (every day of them).
int first_year();
int last_year();
bool covers(int year);

// The kind of the day: 工作日, 周末, the holiday's name for a day off (元旦, 春节, 清明节, 劳动节, 端午节,
// 中秋节, 国庆节, or a one-off name such as 抗战胜利纪念日), or 调休日 for a weekend day that is a working
// day. Empty for an invalid date.
QString day_kind(const QDate& date);

// The weekday as the content API writes it: 星期一 .. 星期日. Empty for an invalid date.
QString weekday_text(const QDate& date);

}  // namespace holiday_calendar
