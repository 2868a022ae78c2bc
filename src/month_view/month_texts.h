#pragma once
// What the month view writes, without widgets: the line under each day's number, its badge, what a
// screen reader reads for it, the week numbers of the rows and the lines about the selected day.
//
// The line under the number, first that applies:
//   1. a traditional festival (除夕, 春节, 中秋, ...);
//   2. a holiday's name, on the first day off of its run (DayKinds says off, and the day before is not
//      off for the same holiday);
//   3. the solar term of the day;
//   4. the lunar day, or on 初一 the lunar month's name (腊月, 闰四月).
// So 2027-02-06 reads 春节 (the festival) rather than its holiday, and 2026-04-05 reads 清明节 (the
// holiday) rather than the term 清明.
#include <QDate>
#include <QString>
#include <QStringList>

#include "calendar/day_kinds.h"

namespace month_texts {

// The days the month view shows: those of the lunar table's Gregorian years.
QDate first_day();  // 1901-01-01
QDate last_day();   // 2100-12-31
bool in_range(const QDate& date);

// The first day of the six weeks shown for a month: the Monday (or, with weeks from Sunday, the Sunday) on
// or before its first day.
QDate first_shown(int year, int month, Qt::DayOfWeek first_weekday = Qt::Monday);

enum class Under {
    lunar_day,    // 初二 .. 三十
    lunar_month,  // 初一: the month's name
    solar_term,
    holiday,  // the first day off of a holiday's run
    festival,
};

struct Day {
    QDate date;
    QString under;  // the line under the day number
    Under under_kind = Under::lunar_day;
    DayKind kind;
    QString badge;            // 休 on a day off, 班 on a make-up working day, else empty
    QString accessible_name;  // "2027年2月6日 春节 休"
    QStringList personal;     // the user's own dates on the day, as detail lines

    bool operator==(const Day& o) const
    {
        return date == o.date && under == o.under && under_kind == o.under_kind && kind == o.kind && badge == o.badge &&
               accessible_name == o.accessible_name && personal == o.personal;
    }
    bool operator!=(const Day& o) const { return !(*this == o); }
};

Day day(const QDate& date, const DayKinds& kinds);
// The user's own dates of the day (PersonalDateBook::detail_lines): kept with the day and read after its
// other names: "2026年4月24日 初八 妈妈生日 (农历三月初八) · 62 岁".
void add_personal(Day& day, const QStringList& lines);

// 2027年2月6日
QString date_text(const QDate& date);

// The panel's week number (get_week_by_year) of a row of the grid: that of the row's Monday, so that a
// week across two months (or years) has one number in both months' pages. Just the number.
int week_number(const QDate& monday);

// How the detail line names a day's week: the date block's number, which count that is, and the ISO
// week beside it ("第 2 周 (按周一分周, ISO 第 1 周)").
QString week_text(const QDate& date);

// The lines under the grid about a day: its date, weekday, week and constellation; its lunar date
// with the stem-branch names of year, month and day, its animal, solar term and festival; its kind,
// where that comes from, and the days until the next day off.
QStringList detail_lines(const QDate& date, const DayKinds& kinds);

}  // namespace month_texts
