/*
 * Works out on which days a date falls and derives its texts, year counts and reminders from that.
 * occurrence_in() is the centre: it refuses a date that has a problem(), then places the rest in
 * one Gregorian or lunar year. The searches over a span try neighbouring years through it, and the
 * texts use it to confirm that a day really is an occurrence. The functions share no state, so
 * each call checks the date again.
 */
#include "calendar/personal_dates.h"

#include <QCryptographicHash>
#include <algorithm>

#include "calendar/lunar_calendar.h"

namespace personal_dates {
namespace {

int days_in_solar_month(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

// The lunar day that stands for the date in lunar year `year`, by the rules of the header; invalid
// outside the table.
QDate lunar_occurrence(const PersonalDate& date, int year)
{
    bool leap = date.leap;
    // Falling back to the ordinary month before the length is read makes the clamp below use the
    // month that is really taken.
    if (leap && lunar_calendar::days_in_month(year, date.month, true) == 0)
        leap = false;
    const int length = lunar_calendar::days_in_month(year, date.month, leap);
    if (length == 0)
        return QDate();
    // Day 30 in a month of 29 days becomes min(30, 29) = 29.
    return lunar_calendar::to_solar(year, date.month, std::min(date.day, length), leap);
}

QDate solar_occurrence(const PersonalDate& date, int year)
{
    // Checked first because the month length below is taken from a QDate built for this year.
    if (year < 1 || year > 9999)
        return QDate();
    // 29 February in 2023 gives min(29, 28) = 28.
    return QDate(year, date.month, std::min(date.day, days_in_solar_month(year, date.month)));
}

// The year (Gregorian or lunar, as the date counts) an occurrence belongs to.
int year_of(const PersonalDate& date, const QDate& occurrence)
{
    if (date.calendar == Calendar::solar)
        return occurrence.year();
    return lunar_calendar::from_solar(occurrence).year;
}

QString days_text(int days_before)
{
    if (days_before == 0)
        return QStringLiteral("今天");
    if (days_before == 1)
        return QStringLiteral("明天");
    return QStringLiteral("%1 天后").arg(days_before);
}

}  // namespace

bool PersonalDate::operator==(const PersonalDate& o) const
{
    // The reminder offsets are compared as lists, so {1, 3} and {3, 1} count as different.
    return name == o.name && kind == o.kind && calendar == o.calendar && month == o.month && day == o.day &&
           leap == o.leap && origin_year == o.origin_year && yearly == o.yearly && remind_on_day == o.remind_on_day &&
           remind_days_before == o.remind_days_before && remind_at == o.remind_at;
}

QString clean_name(const QString& name)
{
    // Control characters turn into blanks first, so that simplified() can then merge them with the
    // blanks around them.
    QString text;
    text.reserve(name.size());
    for (const QChar c : name)
        text += (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                    ? QChar(' ')
                    : c;
    text = text.simplified();
    if (text.size() > max_name_length) {
        // Lengths are in UTF-16 units. When unit 40 is the first half of a surrogate pair, the cut
        // moves to 39 and drops the whole character.
        int cut = max_name_length;
        if (QChar::isHighSurrogate(text.at(cut - 1).unicode()))
            --cut;
        // The cut may end on a blank. Trimming it means a cleaned name comes out unchanged when
        // cleaned again, which problem() relies on.
        text = text.left(cut).trimmed();
    }
    return text;
}

// Reports the first problem found. The order matters: the month is known to be 1 to 12 before any
// month length or month name is asked for.
QString problem(const PersonalDate& date)
{
    if (date.name.isEmpty())
        return QStringLiteral("名称是空的");
    if (date.name != clean_name(date.name))
        return QStringLiteral("名称不是一行不超过 %1 个字的文字").arg(max_name_length);
    if (date.month < 1 || date.month > 12)
        return QStringLiteral("月份 %1 不在 1 到 12 之间").arg(date.month);
    // occurrence_in() reads origin_year of a once date without a further test and depends on this
    // rule.
    if (!date.yearly && !date.origin_year)
        return QStringLiteral("只提醒一次的日子需要年份");
    for (int offset : date.remind_days_before)
        if (std::find(std::begin(reminder_offsets), std::end(reminder_offsets), offset) == std::end(reminder_offsets))
            return QStringLiteral("提前 %1 天提醒不是可选的 (1、3、7 天)").arg(offset);
    if (!date.remind_at.isValid())
        return QStringLiteral("提醒的时刻无效");

    if (date.calendar == Calendar::solar) {
        if (date.leap)
            return QStringLiteral("公历没有闰月");
        // Without a year of origin, 29 February is allowed. The other months have the same length
        // in every year, so 2000 serves for them.
        const int longest = date.month == 2 ? 29 : days_in_solar_month(2000, date.month);
        if (date.day < 1 || date.day > longest)
            return QStringLiteral("%1月没有 %2 日").arg(date.month).arg(date.day);
        if (date.origin_year) {
            const int y = *date.origin_year;
            if (y < 1 || y > 9999)
                return QStringLiteral("年份 %1 无效").arg(y);
            if (date.day > days_in_solar_month(y, date.month))
                return QStringLiteral("%1 年没有 %2月%3日").arg(y).arg(date.month).arg(date.day);
        }
        return QString();
    }

    if (date.day < 1 || date.day > 30)
        return QStringLiteral("农历没有 %1 日").arg(date.day);
    if (date.origin_year) {
        const int y = *date.origin_year;
        const int length = lunar_calendar::days_in_month(y, date.month, date.leap);
        // Every lunar year in the table has an ordinary first month, so a length of 0 here means
        // that the year is outside it. Asked before the test of length, this keeps that case apart
        // from a missing leap month.
        if (lunar_calendar::days_in_month(y, 1, false) == 0)
            return QStringLiteral("农历 %1 年不在农历表内 (1900 到 2100 年)").arg(y);
        if (length == 0)
            return QStringLiteral("农历 %1 年没有%2").arg(y).arg(lunar_calendar::month_name(date.month, date.leap));
        if (date.day > length)
            return QStringLiteral("农历 %1 年的%2没有%3")
                .arg(y)
                .arg(lunar_calendar::month_name(date.month, date.leap), lunar_calendar::day_name(date.day));
    }
    return QString();
}

QDate occurrence_in(const PersonalDate& date, int year)
{
    // Past this point the month and day are in range and a once date has its year, which the lines
    // below need.
    if (!problem(date).isEmpty())
        return QDate();
    if (!date.yearly && year != *date.origin_year)
        return QDate();
    return date.calendar == Calendar::solar ? solar_occurrence(date, year) : lunar_occurrence(date, year);
}

std::optional<QDate> next_occurrence(const PersonalDate& date, const QDate& from)
{
    if (!from.isValid())
        return std::nullopt;
    // A lunar year begins between 21 January and 20 February: the occurrence on or after `from` lies in
    // the lunar year before from's Gregorian year, in that year or in the one after.
    for (int year = from.year() - 1; year <= from.year() + 1; ++year) {
        // Years are tried in rising order, so the first hit is the earliest. For a 腊月 date and a
        // `from` of 2024-01-05, lunar year 2023 already gives the answer, as its 腊月 lies in
        // January and February 2024.
        const QDate day = occurrence_in(date, year);
        if (day.isValid() && day >= from)
            return day;
    }
    return std::nullopt;
}

QList<QDate> occurrences_between(const PersonalDate& date, const QDate& first, const QDate& last)
{
    QList<QDate> days;
    if (!first.isValid() || !last.isValid() || last < first)
        return days;
    // Starts a year early for lunar dates that run over into the next Gregorian year. No year
    // after last.year() is needed, since a lunar year never begins before the Gregorian year of
    // its number.
    for (int year = first.year() - 1; year <= last.year(); ++year) {
        const QDate day = occurrence_in(date, year);
        if (day.isValid() && day >= first && day <= last)
            days << day;
    }
    return days;
}

std::optional<int> years_on(const PersonalDate& date, const QDate& occurrence)
{
    if (!date.origin_year || !occurrence.isValid())
        return std::nullopt;
    const int year = year_of(date, occurrence);
    // year_of() gives a year for days that are not occurrences too, so the day is compared with
    // the real one.
    if (occurrence_in(date, year) != occurrence)
        return std::nullopt;
    // Lunar years are subtracted for a lunar date: with origin 1962, a 腊月 day in January 2024
    // belongs to lunar year 2023 and gives 61. The result is negative for an occurrence before the
    // origin.
    return year - *date.origin_year;
}

QString date_text(const PersonalDate& date)
{
    if (date.calendar == Calendar::lunar)
        return QStringLiteral("农历") + lunar_calendar::month_name(date.month, date.leap) +
               lunar_calendar::day_name(date.day);
    return QStringLiteral("%1月%2日").arg(date.month).arg(date.day);
}

QString detail_text(const PersonalDate& date, const QDate& day)
{
    // The validity test is needed because an invalid day would equal the invalid result of a date
    // with no occurrence. A day that passes gives a text starting with the name, which problem()
    // requires, so an empty result means only that the date does not fall on the day.
    if (!day.isValid() || occurrence_in(date, year_of(date, day)) != day)
        return QString();
    QString text = date.name;
    if (date.calendar == Calendar::lunar)
        text += QStringLiteral(" (%1)").arg(date_text(date));
    // Counted from the first return of the day on; a once date has no count.
    const std::optional<int> years = years_on(date, day);
    if (date.yearly && years && *years > 0)
        text += date.kind == Kind::birthday ? QStringLiteral(" · %1 岁").arg(*years)
                                            : QStringLiteral(" · 第 %1 年").arg(*years);
    return text;
}

QString countdown_text(const PersonalDate& date, const QDate& today)
{
    const std::optional<QDate> next = next_occurrence(date, today);
    if (!next)
        return QString();
    const qint64 days = today.daysTo(*next);
    if (days == 0)
        return QStringLiteral("今天是%1").arg(date.name);
    return QStringLiteral("距%1还有 %2 天").arg(date.name).arg(days);
}

QList<Reminder> reminders_between(const PersonalDate& date, const QDateTime& from, const QDateTime& to)
{
    QList<Reminder> found;
    if (!from.isValid() || !to.isValid() || to <= from || !problem(date).isEmpty())
        return found;
    QList<int> offsets = date.remind_days_before;
    // The day itself is treated as an offset of 0, so one loop handles both kinds of reminder.
    if (date.remind_on_day)
        offsets << 0;
    if (offsets.isEmpty())
        return found;
    // Occurrences are looked for beyond `to` by the largest offset: with 7, an occurrence on 10
    // March has a reminder on 3 March. Nothing before from.date() is needed, as a reminder never
    // comes after its occurrence.
    const int most = *std::max_element(offsets.begin(), offsets.end());
    for (const QDate& day : occurrences_between(date, from.date(), to.date().addDays(most))) {
        for (int offset : offsets) {
            const QDateTime at(day.addDays(-offset), date.remind_at);
            // With the end excluded, adjoining spans neither repeat nor miss a reminder.
            if (at >= from && at < to)
                found << Reminder{at, day, offset};
        }
    }
    // Offsets are visited in list order, so {1, 3} yields the later reminder first until this
    // sort.
    std::sort(found.begin(), found.end(), [](const Reminder& a, const Reminder& b) { return a.at < b.at; });
    return found;
}

QString reminder_text(const PersonalDate& date, const Reminder& reminder)
{
    QString line = detail_text(date, reminder.occurrence);
    if (line.isEmpty())
        line = date.name;
    return days_text(reminder.days_before) + QStringLiteral("是") + line;
}

QString key_of(const PersonalDate& date)
{
    // Kind, yearly and the reminder settings are left out, so changing them keeps the key, while a
    // new name, day or origin year gives another. A missing origin year is written as 0.
    const QString fields = QStringLiteral("%1|%2|%3|%4|%5|%6")
                               .arg(date.name)
                               .arg(date.calendar == Calendar::lunar ? 1 : 0)
                               .arg(date.month)
                               .arg(date.day)
                               .arg(date.leap ? 1 : 0)
                               .arg(date.origin_year.value_or(0));
    return QString::fromLatin1(QCryptographicHash::hash(fields.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

}  // namespace personal_dates
