#pragma once
// One year's day arrangement as a file a user can add without a new build, in the public format of one
// file per year:
//   {"year": 2027, "papers": ["<address of the notice>", ...],
//    "days": [{"name": "元旦", "date": "2027-01-01", "isOffDay": true}, ...]}
// A day with "isOffDay": false is a make-up working day. Members other than these are ignored.
//
// A file is checked whole before use and refused whole (Failure, with a message that says why) when any
// part is wrong: not JSON or not that shape, another year than the one asked for, more than max_days days
// or max_bytes bytes, a date twice, a date outside the year (December of the year before is allowed: a
// make-up day for 元旦 falls there), a name that is not one of the holiday names (holiday_names(), alone
// or several joined by "、", as for a break shared by 中秋节 and 国庆节).
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace year_file {

constexpr int max_bytes = 8 * 1024;
constexpr int max_days = 60;

struct Day {
    QDate date;
    QString name;      // the holiday it belongs to, as the file names it
    bool off = false;  // a day off; otherwise a make-up working day
};

struct YearFile {
    int year = 0;
    QList<Day> days;  // in date order
};

// The names a day of a file may carry: 元旦, 春节, 清明节, 劳动节, 端午节, 中秋节, 国庆节, 抗战胜利纪念日.
const QStringList& holiday_names();

// Reads and checks a file's bytes for the given year. Throws Failure when it is refused.
YearFile parse(const QByteArray& bytes, int year);

}  // namespace year_file
