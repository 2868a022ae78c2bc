#pragma once
// The user's own dates (纪念日): birthdays and anniversaries by the Gregorian (公历) or the lunar (农历)
// calendar, when each falls, how old it is on a day, and when its reminders are due. No widgets, no
// timers, no files: the caller passes the day it asks about.
//
// How a date recurs:
//   - 公历: on its month and day each year; 2月29日 falls on 2月28日 in a year that has no 29 February.
//   - 农历: on its lunar month and day of each lunar year, as the lunar table (lunar_calendar) places it:
//       - a day 三十 in a year whose month has 29 days falls on that month's last day, 廿九;
//       - a date of a leap month (闰) falls, in a year without that leap month, in the ordinary month of
//         that number; in a year that has it, in the leap month;
//       - a lunar year outside the table (before 1900, after 2100) has no occurrence.
//   - Once (not yearly): only on its year of origin, which it then must have.
// The year of origin, when given, is a Gregorian year for a 公历 date and a lunar year for a 农历 one; a
// date must exist as written in that year (no 闰四月 in a year without one, no 2月29日 in a common year).
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace personal_dates {

enum class Calendar { solar, lunar };
// How the years are counted on the day: "62 岁" for a birthday, "第 5 年" for an anniversary.
enum class Kind { birthday, anniversary };

// The longest name kept, in characters.
constexpr int max_name_length = 40;
// The days before a date a reminder may come, beside the day itself.
constexpr int reminder_offsets[] = {1, 3, 7};

struct PersonalDate {
    QString name;
    Kind kind = Kind::birthday;
    Calendar calendar = Calendar::solar;
    int month = 1;      // 1..12
    int day = 1;        // 1..31 (公历), 1..30 (农历)
    bool leap = false;  // 农历 only: a date of the leap month
    std::optional<int> origin_year;
    bool yearly = true;
    // When to remind: on the day itself, and/or so many days before (a subset of reminder_offsets), at a
    // time of day.
    bool remind_on_day = true;
    QList<int> remind_days_before;
    QTime remind_at{9, 0};

    bool operator==(const PersonalDate& o) const;
    bool operator!=(const PersonalDate& o) const { return !(*this == o); }
};

// A name as plain text: control characters (line breaks included) become blanks, runs of blanks one, the
// ends trimmed, cut to max_name_length characters (never inside a surrogate pair).
QString clean_name(const QString& name);

// Why the date cannot be kept ("名称是空的", "农历 1964 年没有闰四月"); empty when it can.
QString problem(const PersonalDate& date);

// The Gregorian day on which the date falls in `year`: for 公历, that Gregorian year; for 农历, the lunar
// year (whose 腊月 may lie in January of the next Gregorian year). Invalid when it has none there (a once
// date in another year, a lunar year outside the table, a date that has a problem()).
QDate occurrence_in(const PersonalDate& date, int year);

// The first day on or after `from` on which the date falls; nothing when none is left (a once date past,
// the end of the lunar table).
std::optional<QDate> next_occurrence(const PersonalDate& date, const QDate& from);

// Every day from `first` to `last` (both included) on which the date falls, in order.
QList<QDate> occurrences_between(const PersonalDate& date, const QDate& first, const QDate& last);

// The count of years on an occurrence: the age for a birthday (0 in its year of birth), the years since
// for an anniversary (1 a year after). Nothing without a year of origin, or for a day it does not fall on.
std::optional<int> years_on(const PersonalDate& date, const QDate& occurrence);

// How the date is written: "农历三月初八", "农历闰四月三十", "3月8日".
QString date_text(const PersonalDate& date);

// The line of a day it falls on: "妈妈生日 (农历三月初八) · 62 岁", "结婚纪念日 · 第 5 年", "生日 (农历腊月三十)";
// a 公历 date's own day is not repeated; the count from the first year after the origin on, and never for
// a once date. Empty for a day it does not fall on.
QString detail_text(const PersonalDate& date, const QDate& day);

// How far it is from `today`: "今天是妈妈生日", "距妈妈生日还有 12 天"; empty when none is left.
QString countdown_text(const PersonalDate& date, const QDate& today);

// One reminder: when it is due and the occurrence it is for.
struct Reminder {
    QDateTime at;      // local clock
    QDate occurrence;  // the day of the date
    int days_before = 0;
};

// The reminders of the date due from `from` (included) to `to` (excluded), in time order.
QList<Reminder> reminders_between(const PersonalDate& date, const QDateTime& from, const QDateTime& to);

// The reminder text: "今天是妈妈生日 (农历三月初八) · 62 岁", "明天是妈妈生日 (…)", "3 天后是妈妈生日 (…)".
QString reminder_text(const PersonalDate& date, const Reminder& reminder);

// A stable name for the date, from its fields and not its place in the list: 16 hex digits, kept in the
// shown reminders' file and in the calendar export's UIDs, so it must never change for the same fields.
QString key_of(const PersonalDate& date);

}  // namespace personal_dates
