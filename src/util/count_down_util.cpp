#include "util/count_down_util.h"

#include <QStringList>

#include "calendar/holiday_calendar.h"
#include "platform/clock.h"
#include "util/shown_line.h"

namespace {

// The card is narrow: a weekday ("星期一") is short.
constexpr int max_weekday_chars = 6;

}  // namespace

QString get_day_of_day(int n) { return clock_source::now().date().addDays(n).toString(QStringLiteral("yyyy-MM-dd")); }

http_client::Request holiday_list_request()
{
    QStringList dates;
    for (int n = 0; n < days_listed; ++n)
        dates << get_day_of_day(n);
    return get_content_api_info::holiday_request(dates);
}

QString holiday_data_list(const http_client::Result& answer)
{
    return holiday_list_text(get_content_api_info::holiday_days_from_answer(answer.value()));
}

QString holiday_list_text(const QList<HolidayDay>& days)
{
    QStringList lines;
    for (int i = 0; i < days.size(); ++i) {
        // What the service calls a day fills one line of the card, whatever it sends.
        QString kind = shown_line::cut(days[i].kind, max_kind_chars);
        if (i == 0) {
            lines << QStringLiteral("今天:   ") + kind;
            continue;
        }
        QString weekday = shown_line::cut(days[i].weekday, max_weekday_chars);
        weekday.replace(QStringLiteral("星期"), QStringLiteral("周"));
        kind.replace(QStringLiteral("调休日"), QStringLiteral("调休日(工作日)"));
        lines << weekday + QStringLiteral(":   ") + kind;
    }
    return lines.join(QLatin1Char('\n'));
}

HolidayTableList holiday_table_list(const DayKinds& kinds, const QDate& today)
{
    HolidayTableList result;
    QList<HolidayDay> days;
    for (int n = 0; n < days_listed; ++n) {
        const QDate date = today.addDays(n);
        const DayKind kind = kinds.kind_of(date);
        days << HolidayDay{kind.kind, holiday_calendar::weekday_text(date)};
        // A day the service answered for needs no word on what the program lacks.
        if (kind.source != DaySource::law && kind.source != DaySource::weekday)
            continue;
        const QString note = kinds.missing_arrangement_note(date.year());
        if (!note.isEmpty() && !result.notes.contains(note))
            result.notes << note;
    }
    result.text = holiday_list_text(days);
    return result;
}
