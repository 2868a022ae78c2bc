#pragma once
// The texts of the date block. Each takes the day to describe; the panel passes the local date it read
// once at the start of a refresh.
#include <QDate>
#include <QString>

QString get_chinese_date_str(const QDate& date);    // 2023年02月04日
QString get_week_str(const QDate& date);            // 星期六
QString get_lunar_calendar_str(const QDate& date);  // 癸卯兔年 农历正月十四; empty where no lunar date is known
QString get_constellation(const QDate& date);       // 水瓶座
QString get_week_by_year(const QDate& date);        // 第 6 周: weeks start on Monday, days before the first one are 1
int week_of_year(const QDate& date);                // that week's number alone: 6 (0 for an invalid date)
QString get_holiday(const QDate& date);             // the solar term of the day, or empty

// The three lines of the date block for a day, joined by line feeds, as the panel's date label shows them.
QString get_date_block_str(const QDate& date);
