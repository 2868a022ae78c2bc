#pragma once
// The Chinese lunar calendar and the 24 solar terms, from packed tables (lunar_calendar_data.h) computed for
// China Standard Time. A date here is a calendar day as the caller reads it on the local clock; nothing
// depends on the process's time zone or locale.
//
// Range: lunar dates for 1900-01-31 (new year of lunar year 1900) to 2101-01-28 (last day of lunar year
// 2100), which covers every day of 1901..2100; solar terms for 1901..2100. Outside it (or for an invalid
// QDate) the converter answers an invalid LunarDate and an empty text, and the solar-term lookup answers
// that no term falls on the day.
#include <QDate>
#include <QString>

namespace lunar_calendar {

struct LunarDate {
    bool valid = false;
    int year = 0;       // lunar year, numbered as the Gregorian year in which it begins
    int month = 0;      // 1..12
    bool leap = false;  // an intercalary month, named after the month before it
    int day = 0;        // 1..30
};

LunarDate from_solar(const QDate& date);
// The Gregorian date of a lunar date; invalid when the year has no such month or day (a leap month it
// does not have, a 三十 of a month of 29 days) or lies outside the table.
QDate to_solar(int lunar_year, int month, int day, bool leap = false);
// The number of days of a lunar month (29 or 30); 0 when the year has no such month.
int days_in_month(int lunar_year, int month, bool leap = false);

// The whole lunar date as one text: the lunar year in Chinese digits and 年, month and day, a blank, the
// year's stem-branch name and 年, a blank, the animal and 年 in parentheses:
// "二〇二三年正月十四 癸卯年 (兔年)", "二〇二三年闰二月初一 癸卯年 (兔年)". Empty outside the range.
QString lunar_text(const QDate& date);

// Index of the solar term that falls on the date, 0 = 小寒 (early January) to 23 = 冬至; -1 for none.
int solar_term_index(const QDate& date);
// The name of the solar term that falls on the date, or "无" when there is none.
QString solar_term(const QDate& date);
// The date of solar term `index` (0 = 小寒 .. 23 = 冬至) in a Gregorian year; invalid outside the table.
QDate term_date(int year, int index);

// The stem-branch names of the day (干支纪日, continuous since antiquity) and of the month (干支纪月: a
// month begins at each of the twelve 节, 立春 starting 寅月). Empty outside the solar-term table.
QString day_stem_branch(const QDate& date);
QString month_stem_branch(const QDate& date);

// Names used by the texts above.
QString term_name(int index);              // "" for an index outside 0..23
QString year_digits(int year);             // 2023 -> 二〇二三
QString stem_branch(int lunar_year);       // 2023 -> 癸卯
QString animal(int lunar_year);            // 2023 -> 兔
QString month_name(int month, bool leap);  // 1 -> 正月, 11 -> 冬月, 12 -> 腊月, leap 2 -> 闰二月
QString day_name(int day);                 // 1 -> 初一, 20 -> 二十, 21 -> 廿一, 30 -> 三十

}  // namespace lunar_calendar
