#include "month_view/month_texts.h"

#include "calendar/festivals.h"
#include "calendar/lunar_calendar.h"
#include "util/time_util.h"

namespace month_texts {
namespace {

// Whether the date begins a run of days off for its holiday: the day before is not off for the same one.
bool first_of_run(const QDate& date, const DayKind& kind, const DayKinds& kinds)
{
    if (!kind.off)
        return false;
    const DayKind before = kinds.kind_of(date.addDays(-1));
    return !(before.off && before.kind == kind.kind);
}

QString kind_text(const DayKind& kind)
{
    if (kind.off)
        return kind.kind + QStringLiteral(" 休");
    if (kind.make_up)
        return kind.kind + QStringLiteral(" 班");
    return kind.kind;
}

}  // namespace

QDate first_day() { return QDate(1901, 1, 1); }
QDate last_day() { return QDate(2100, 12, 31); }
bool in_range(const QDate& date) { return date.isValid() && date >= first_day() && date <= last_day(); }

QDate first_shown(int year, int month, Qt::DayOfWeek first_weekday)
{
    const QDate first(year, month, 1);
    return first.addDays(-((first.dayOfWeek() - first_weekday + 7) % 7));
}

Day day(const QDate& date, const DayKinds& kinds)
{
    Day d;
    d.date = date;
    d.kind = kinds.kind_of(date);
    const lunar_calendar::LunarDate lunar = lunar_calendar::from_solar(date);
    const QString festival = festivals::traditional_festival(date);
    const int term = lunar_calendar::solar_term_index(date);
    if (!festival.isEmpty()) {
        d.under = festival;
        d.under_kind = Under::festival;
    } else if (first_of_run(date, d.kind, kinds)) {
        d.under = d.kind.kind;
        d.under_kind = Under::holiday;
    } else if (term >= 0) {
        d.under = lunar_calendar::term_name(term);
        d.under_kind = Under::solar_term;
    } else if (lunar.valid && lunar.day == 1) {
        d.under = lunar_calendar::month_name(lunar.month, lunar.leap);
        d.under_kind = Under::lunar_month;
    } else if (lunar.valid) {
        d.under = lunar_calendar::day_name(lunar.day);
        d.under_kind = Under::lunar_day;
    }
    if (d.kind.off)
        d.badge = QStringLiteral("休");
    else if (d.kind.make_up)
        d.badge = QStringLiteral("班");
    QStringList name{date_text(date)};
    if (!d.under.isEmpty())
        name << d.under;
    if (!d.badge.isEmpty())
        name << d.badge;
    d.accessible_name = name.join(QLatin1Char(' '));
    return d;
}

void add_personal(Day& day, const QStringList& lines)
{
    day.personal = lines;
    for (const QString& line : lines)
        day.accessible_name += QLatin1Char(' ') + line;
}

QString date_text(const QDate& date)
{
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

int week_number(const QDate& monday)
{
    // The date block's own counting, of the week's first day.
    return week_of_year(monday);
}

QString week_text(const QDate& date)
{
    int iso_year = 0;
    const int iso = date.weekNumber(&iso_year);
    const QString iso_text = iso_year == date.year() ? QStringLiteral("ISO 第 %1 周").arg(iso)
                                                     : QStringLiteral("ISO %1年第 %2 周").arg(iso_year).arg(iso);
    return QStringLiteral("%1 (按周一分周, %2)").arg(get_week_by_year(date), iso_text);
}

QStringList detail_lines(const QDate& date, const DayKinds& kinds)
{
    if (!date.isValid())
        return {};
    QStringList lines;
    lines << QStringLiteral("%1 %2 %3 %4")
                 .arg(date_text(date), get_week_str(date), week_text(date), get_constellation(date));

    const lunar_calendar::LunarDate lunar = lunar_calendar::from_solar(date);
    if (lunar.valid) {
        QString line = QStringLiteral("农历%1%2 %3年")
                           .arg(lunar_calendar::month_name(lunar.month, lunar.leap),
                                lunar_calendar::day_name(lunar.day), lunar_calendar::stem_branch(lunar.year));
        const QString month_sb = lunar_calendar::month_stem_branch(date);
        const QString day_sb = lunar_calendar::day_stem_branch(date);
        if (!month_sb.isEmpty())
            line += QStringLiteral(" %1月").arg(month_sb);
        if (!day_sb.isEmpty())
            line += QStringLiteral(" %1日").arg(day_sb);
        line += QStringLiteral(" %1年").arg(lunar_calendar::animal(lunar.year));
        const int term = lunar_calendar::solar_term_index(date);
        if (term >= 0)
            line += QStringLiteral(" · 节气 %1").arg(lunar_calendar::term_name(term));
        const QString festival = festivals::traditional_festival(date);
        if (!festival.isEmpty())
            line += QStringLiteral(" · %1").arg(festival);
        lines << line;
    }

    const DayKind kind = kinds.kind_of(date);
    QString line = QStringLiteral("%1 (%2)").arg(kind_text(kind), DayKinds::source_name(kind.source));
    // The next day off that begins a holiday's run: from a day off, the rest of its own run is not "next".
    std::optional<QDate> next = kinds.next_day_off(date);
    for (int guard = 0; next && guard < 31; ++guard) {
        const DayKind next_kind = kinds.kind_of(*next);
        if (first_of_run(*next, next_kind, kinds))
            break;
        next = kinds.next_day_off(*next);
    }
    if (next) {
        line += QStringLiteral(" · 距下一个假日%1(%2)还有 %3 天")
                    .arg(kinds.kind_of(*next).kind, date_text(*next))
                    .arg(date.daysTo(*next));
    } else {
        line += QStringLiteral(" · 一年半内没有已知的假日");
    }
    lines << line;
    return lines;
}

}  // namespace month_texts
