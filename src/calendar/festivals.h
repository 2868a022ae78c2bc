#pragma once
// The traditional festivals of the lunar calendar, by the lunar date (lunar_calendar):
// 春节 (正月初一), 元宵 (正月十五), 龙抬头 (二月初二), 端午 (五月初五), 七夕 (七月初七), 中元 (七月十五),
// 中秋 (八月十五), 重阳 (九月初九), 腊八 (腊月初八), 小年 (腊月廿三), 除夕 (the last day of 腊月, 廿九 or
// 三十). A festival falls in the ordinary month only, never in a leap month of the same number.
#include <QDate>
#include <QString>

namespace festivals {

// The festival on the date, or an empty text (also outside the lunar table).
QString traditional_festival(const QDate& date);

}  // namespace festivals
