#include "calendar/day_kinds.h"

#include "calendar/holiday_calendar.h"
#include "calendar/statutory_holidays.h"

namespace {

const QString working_day = QStringLiteral("工作日");
const QString weekend = QStringLiteral("周末");
const QString make_up_day = QStringLiteral("调休日");

// The weekday's kind, for a day no source lists.
DayKind by_weekday(const QDate& date, DaySource source)
{
    return {date.dayOfWeek() >= 6 ? weekend : working_day, false, false, source};
}

// A kind in the service's or the table's words.
DayKind from_words(const QString& kind, DaySource source)
{
    const bool ordinary = kind == working_day || kind == weekend;
    const bool make_up = kind == make_up_day;
    return {kind, !ordinary && !make_up, make_up, source};
}

// The days the lunar table reaches, for which the law's days can be computed.
constexpr int last_law_year = 2100;
// How far ahead next_day_off looks: past a whole year, so that the next 元旦 is always in sight.
constexpr int next_day_off_horizon = 548;

}  // namespace

DayKinds::DayKinds(QObject* parent) : QObject(parent) {}

const year_file::Day* DayKinds::year_file_day(const QDate& date) const
{
    const qint64 jd = date.toJulianDay();
    for (const int year : {date.year() + 1, date.year()}) {
        const auto file = year_files_.constFind(year);
        if (file == year_files_.constEnd())
            continue;
        const auto day = file->constFind(jd);
        if (day != file->constEnd())
            return &day.value();
    }
    return nullptr;
}

const QMap<qint64, QString>& DayKinds::law_days(int year) const
{
    auto found = law_days_.find(year);
    if (found == law_days_.end()) {
        QMap<qint64, QString> days;
        for (const statutory_holidays::DayOff& d : statutory_holidays::days_off(year))
            days.insert(d.date.toJulianDay(), d.name);
        found = law_days_.insert(year, days);
    }
    return found.value();
}

DayKind DayKinds::kind_of(const QDate& date) const
{
    if (!date.isValid())
        return {};
    const auto answer = service_answers_.constFind(date.toJulianDay());
    if (answer != service_answers_.constEnd())
        return from_words(answer.value(), DaySource::service);
    if (const year_file::Day* day = year_file_day(date))
        return {day->off ? day->name : make_up_day, day->off, !day->off, DaySource::year_file};
    const int year = date.year();
    if (year_files_.contains(year))
        return by_weekday(date, DaySource::year_file);
    if (holiday_calendar::covers(year))
        return from_words(holiday_calendar::day_kind(date), DaySource::table);
    if (year > holiday_calendar::last_year() && year <= last_law_year) {
        const QMap<qint64, QString>& law = law_days(year);
        const auto name = law.constFind(date.toJulianDay());
        if (name != law.constEnd())
            return {name.value(), true, false, DaySource::law};
        return by_weekday(date, DaySource::law);
    }
    return by_weekday(date, DaySource::weekday);
}

bool DayKinds::working_day(const QDate& date) const
{
    const DayKind kind = kind_of(date);
    return kind.make_up || (!kind.off && date.isValid() && date.dayOfWeek() <= 5);
}

bool DayKinds::arrangement_known(int year) const
{
    return year_files_.contains(year) || holiday_calendar::covers(year);
}

QString DayKinds::missing_arrangement_note(int year) const
{
    if (arrangement_known(year))
        return QString();
    if (year > holiday_calendar::last_year() && year <= last_law_year)
        return QStringLiteral("%1年调休安排未收录").arg(year);
    return QStringLiteral("%1年放假安排未收录").arg(year);
}

std::optional<QDate> DayKinds::next_day_off(const QDate& after) const
{
    if (!after.isValid())
        return std::nullopt;
    for (int n = 1; n <= next_day_off_horizon; ++n) {
        const QDate date = after.addDays(n);
        if (kind_of(date).off)
            return date;
    }
    return std::nullopt;
}

QString DayKinds::source_name(DaySource source)
{
    switch (source) {
        case DaySource::service:
            return QStringLiteral("服务");
        case DaySource::year_file:
            return QStringLiteral("年度文件");
        case DaySource::table:
            return QStringLiteral("公告");
        case DaySource::law:
            return QStringLiteral("法定");
        case DaySource::weekday:
            break;
    }
    return QStringLiteral("星期");
}

void DayKinds::set_year_file(const year_file::YearFile& file)
{
    QMap<qint64, year_file::Day> days;
    for (const year_file::Day& day : file.days)
        days.insert(day.date.toJulianDay(), day);
    const auto former = year_files_.constFind(file.year);
    if (former != year_files_.constEnd() && former.value().keys() == days.keys()) {
        bool same = true;
        for (auto it = days.cbegin(); same && it != days.cend(); ++it) {
            const year_file::Day& was = former.value().value(it.key());
            same = was.name == it->name && was.off == it->off;
        }
        if (same)
            return;
    }
    year_files_.insert(file.year, days);
    emit changed();
}

bool DayKinds::has_year_file(int year) const { return year_files_.contains(year); }

void DayKinds::set_service_answers(const QDate& first, const QStringList& kinds)
{
    if (!first.isValid())
        return;
    bool changed_any = false;
    for (int i = 0; i < kinds.size(); ++i) {
        const qint64 jd = first.toJulianDay() + i;
        const auto former = service_answers_.constFind(jd);
        if (former != service_answers_.constEnd() && former.value() == kinds[i])
            continue;
        service_answers_.insert(jd, kinds[i]);
        changed_any = true;
    }
    if (changed_any)
        emit changed();
}

void DayKinds::clear_service_answers()
{
    if (service_answers_.isEmpty())
        return;
    service_answers_.clear();
    emit changed();
}
