#pragma once
// Reads the State Council's yearly holiday notice (国务院办公厅关于YYYY年部分节假日安排的通知) from its text as
// a person copies it from a web page, into the year's arrangement in the year-file format.
//
// The notices keep one shape: a title or an opening sentence that names the year ("现将2026年元旦、春节…
// 的具体安排通知如下"), then one numbered item a festival, "一、元旦：1月1日（周四）至3日（周六）放假调休，共3天。
// 1月4日（周日）上班。". An item gives days off as a range ("M月D日至D日", "M月D日至M月D日", across the turn of
// the year with its years: "2022年12月31日至2023年1月2日") or as one day ("1月1日放假"), a 补休 day off
// ("1月2日（星期一）补休"), make-up working days ("M月D日（周六）、M月D日（周日）上班"), and the count of days
// off ("共N天"). Full-width and half-width punctuation and digits are read alike, and so are the
// traditional characters of a reprint.
//
// Read whole or not at all: the text is refused (Failure, saying what could not be read) when it has no
// year, no numbered festival item, an item the reader does not understand, a festival named in the opening
// sentence without its item, a gap in the numbering, a count of days that does not match the days read,
// a weekday in parentheses that is not the date's, or a date twice. What is read is checked again as a
// year file (year_file::parse) before it is returned.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "calendar/year_file.h"

namespace holiday_notice {

// The longest text read, in characters: a notice is some 1 500.
constexpr int max_text_length = 20000;

struct Festival {
    QString name;          // a year-file name: "春节", "中秋节、国庆节"
    QList<QDate> off;      // days off, in order
    QList<QDate> make_up;  // make-up working days, in order
};

struct Notice {
    int year = 0;
    QList<Festival> festivals;  // in the notice's order
    year_file::YearFile file;   // the same days as the year file holds them
    QByteArray bytes;           // the year file's text, as holiday_year_files keeps it
};

// Throws Failure when the text is refused.
Notice read(const QString& text);

// What was read, a line a festival: "春节: 放假 2月15日至2月23日 (9天); 上班 2月14日、2月28日".
QStringList summary(const Notice& notice);

}  // namespace holiday_notice
