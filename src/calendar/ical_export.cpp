/*
 * Turns a span of years into the text of an iCalendar file. calendar() writes the header, lets
 * three passes over the span append holidays, festivals with solar terms, and personal dates to
 * one shared Writer, then closes the calendar. Content passes through Writer::line, which folds
 * and ends it; free text goes through Writer::property first, which escapes it. Output is
 * append-only, so blocks must be opened and closed in order: alarms and a recurrence rule have to
 * be written between begin_event and its END:VEVENT.
 */
#include "calendar/ical_export.h"

#include <QDate>

#include "calendar/day_kinds.h"
#include "calendar/festivals.h"
#include "calendar/lunar_calendar.h"

namespace ical_export {
namespace {

const QByteArray crlf = "\r\n";
// Ends every UID. Changing it would make a calendar that imported an earlier export take the same
// events for new ones.
const QString uid_domain = QStringLiteral("@vantor-desktop-tool");

QString date_value(const QDate& date) { return date.toString(QStringLiteral("yyyyMMdd")); }

class Writer {
public:
    // Converts to UTF-8 before folding because the limit counts octets, not characters. folded()
    // puts no line end after the last piece, so it is added here.
    void line(const QString& text) { out_ += folded(text.toUtf8()) + crlf; }
    // For TEXT values only. A line whose own syntax holds a semicolon or comma, such as
    // DTSTART;VALUE=DATE, must go through line() or it would be escaped.
    void property(const QString& name, const QString& text_value)
    {
        line(name + QLatin1Char(':') + escaped_text(text_value));
    }
    QByteArray bytes() const { return out_; }

    void event(const QString& uid, const QDateTime& stamp, const QDate& first, const QDate& end, const QString& summary,
               const QString& description, const QString& category)
    {
        begin_event(uid, stamp, first, end, summary, description, category);
        line(QStringLiteral("END:VEVENT"));
    }

    // Leaves the event open so that the caller can add RRULE or VALARM blocks; the caller must
    // then write END:VEVENT itself. `end` is exclusive: a one-day event passes the following day.
    void begin_event(const QString& uid, const QDateTime& stamp, const QDate& first, const QDate& end,
                     const QString& summary, const QString& description, const QString& category)
    {
        line(QStringLiteral("BEGIN:VEVENT"));
        line(QStringLiteral("UID:") + uid + uid_domain);
        // The Z suffix marks UTC, hence the conversion first: 09:30 at UTC+8 is written as
        // T013000Z.
        line(QStringLiteral("DTSTAMP:") + stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
        line(QStringLiteral("DTSTART;VALUE=DATE:") + date_value(first));
        line(QStringLiteral("DTEND;VALUE=DATE:") + date_value(end));
        property(QStringLiteral("SUMMARY"), summary);
        if (!description.isEmpty())
            property(QStringLiteral("DESCRIPTION"), description);
        property(QStringLiteral("CATEGORIES"), category);
        // All-day entries should not show the user as busy.
        line(QStringLiteral("TRANSP:TRANSPARENT"));
    }

private:
    QByteArray out_;
};

void holiday_events(Writer& out, const DayKinds& days, const Span& span, const QDateTime& stamp)
{
    const QDate last(span.last_year, 12, 31);
    for (QDate d(span.first_year, 1, 1); d <= last;) {
        const DayKind kind = days.kind_of(d);
        const QString source = QStringLiteral("来源: ") + DayKinds::source_name(kind.source);
        if (kind.off) {
            // `end` is the first day after the run, which serves both as the exclusive DTEND and
            // as the next day to look at. Days off from 1 to 3 January give end = 4 January. A run
            // is cut at 31 December of the last year, where end becomes 1 January of the next.
            QDate end = d.addDays(1);
            while (end <= last) {
                const DayKind next = days.kind_of(end);
                if (!next.off || next.kind != kind.kind || next.source != kind.source)
                    break;
                end = end.addDays(1);
            }
            out.event(QStringLiteral("off-") + date_value(d), stamp, d, end, kind.kind + QStringLiteral(" 休"), source,
                      QStringLiteral("放假"));
            d = end;
            continue;
        }
        // Reached only for days that are not off, so a date yields at most one event in this pass.
        if (kind.make_up)
            out.event(QStringLiteral("work-") + date_value(d), stamp, d, d.addDays(1), QStringLiteral("调休上班"),
                      source, QStringLiteral("调休上班"));
        d = d.addDays(1);
    }
}

void festival_and_term_events(Writer& out, const Span& span, const QDateTime& stamp)
{
    for (QDate d(span.first_year, 1, 1); d.year() <= span.last_year; d = d.addDays(1)) {
        const QString festival = festivals::traditional_festival(d);
        if (!festival.isEmpty())
            out.event(QStringLiteral("festival-") + date_value(d), stamp, d, d.addDays(1), festival,
                      QStringLiteral("农历") + lunar_calendar::month_name(lunar_calendar::from_solar(d).month, false) +
                          lunar_calendar::day_name(lunar_calendar::from_solar(d).day),
                      QStringLiteral("传统节日"));
    }
    // Terms have a UID prefix of their own, so a festival and a term on the same day stay two
    // events. Years outside the term table give invalid dates and are passed over.
    for (int year = span.first_year; year <= span.last_year; ++year)
        for (int index = 0; index < 24; ++index) {
            const QDate d = lunar_calendar::term_date(year, index);
            if (d.isValid())
                out.event(QStringLiteral("term-") + date_value(d), stamp, d, d.addDays(1),
                          lunar_calendar::term_name(index), QString(), QStringLiteral("节气"));
        }
}

// The alarms of one occurrence; of a yearly event, whose count of years changes, without the count.
void alarms(Writer& out, personal_dates::PersonalDate date, const QDate& occurrence, bool every_year)
{
    // `date` is a copy, so dropping the year leaves the caller's entry as it was.
    if (every_year)
        date.origin_year.reset();
    QList<int> offsets;
    if (date.remind_on_day)
        offsets << 0;
    offsets << date.remind_days_before;
    for (int offset : offsets) {
        out.line(QStringLiteral("BEGIN:VALARM"));
        out.line(QStringLiteral("ACTION:DISPLAY"));
        out.line(QStringLiteral("TRIGGER:") + trigger(offset, date.remind_at));
        // The same moment as the trigger, but as an absolute time: for 10 May with offset 3 at
        // 09:00 this is 7 May 09:00, and the trigger is -P2DT15H.
        const personal_dates::Reminder reminder{QDateTime(occurrence.addDays(-offset), date.remind_at), occurrence,
                                                offset};
        out.property(QStringLiteral("DESCRIPTION"), personal_dates::reminder_text(date, reminder));
        out.line(QStringLiteral("END:VALARM"));
    }
}

void personal_events(Writer& out, const QList<personal_dates::PersonalDate>& dates, const Span& span,
                     const QDateTime& stamp)
{
    for (const personal_dates::PersonalDate& date : dates) {
        const QString key = QStringLiteral("personal-") + personal_dates::key_of(date);
        // 29 February is left out because a yearly rule starting on it would skip the years
        // without that day.
        const bool gregorian_yearly =
            date.yearly && date.calendar == personal_dates::Calendar::solar && !(date.month == 2 && date.day == 29);
        const QList<QDate> all =
            personal_dates::occurrences_between(date, QDate(span.first_year, 1, 1), QDate(span.last_year, 12, 31));
        if (gregorian_yearly && !all.isEmpty()) {
            // One yearly event from the first occurrence in the span; the count of years differs from
            // year to year, so the summary is the name alone.
            out.begin_event(key, stamp, all.first(), all.first().addDays(1), date.name, personal_dates::date_text(date),
                            QStringLiteral("纪念日"));
            // The rule has no end, so the event goes on recurring after the span's last year.
            out.line(QStringLiteral("RRULE:FREQ=YEARLY"));
            alarms(out, date, all.first(), true);
            out.line(QStringLiteral("END:VEVENT"));
            continue;
        }
        for (const QDate& day : all) {
            QString summary = personal_dates::detail_text(date, day);
            // The occurrence's date is added to the key because several events come from one entry
            // and each needs its own UID.
            out.begin_event(key + QLatin1Char('-') + date_value(day), stamp, day, day.addDays(1), summary,
                            personal_dates::date_text(date), QStringLiteral("纪念日"));
            alarms(out, date, day, false);
            out.line(QStringLiteral("END:VEVENT"));
        }
    }
}

}  // namespace

QString escaped_text(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Works character by character, so the backslashes added here are not escaped again.
        // Dropping \r turns a CRLF into a single \n.
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || c == QLatin1Char(','))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            continue;
        else
            out += c;
    }
    return out;
}

// 160 ASCII octets become pieces of 75, 74 and 11, the last two each after a blank.
QByteArray folded(const QByteArray& line)
{
    constexpr int most = 75;
    QByteArray out;
    int start = 0;
    int room = most;  // octets the current line may still take
    while (line.size() - start > room) {
        int cut = start + room;
        // Never inside a UTF-8 character: back up to the first octet of one.
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += line.mid(start, cut - start) + crlf + ' ';
        start = cut;
        room = most - 1;  // the blank that begins a folded line counts
    }
    out += line.mid(start);
    return out;
}

QString trigger(int days_before, const QTime& time)
{
    // Minutes from the start of the day, negative when before it: one day before at 09:00 is -1440
    // + 540 = -900, written -PT15H.
    const int minutes = -days_before * 24 * 60 + time.hour() * 60 + time.minute();
    const int size = qAbs(minutes);
    QString text = minutes < 0 ? QStringLiteral("-P") : QStringLiteral("P");
    const int d = size / (24 * 60);
    const int h = size % (24 * 60) / 60;
    const int m = size % 60;
    if (d > 0)
        text += QStringLiteral("%1D").arg(d);
    // A duration needs at least one part, so zero becomes PT0H, while whole days need no time
    // part: one day before at 00:00 is -P1D.
    if (h > 0 || m > 0 || d == 0) {
        text += QLatin1Char('T');
        if (h > 0 || m == 0)
            text += QStringLiteral("%1H").arg(h);
        if (m > 0)
            text += QStringLiteral("%1M").arg(m);
    }
    return text;
}

QByteArray calendar(const DayKinds& days, const QList<personal_dates::PersonalDate>& dates, const Span& span,
                    const QDateTime& stamp)
{
    Writer out;
    out.line(QStringLiteral("BEGIN:VCALENDAR"));
    out.line(QStringLiteral("VERSION:2.0"));
    out.line(QStringLiteral("PRODID:-//Vantor//Vantor desktop tool//ZH"));
    out.line(QStringLiteral("CALSCALE:GREGORIAN"));
    out.line(QStringLiteral("METHOD:PUBLISH"));
    out.property(QStringLiteral("X-WR-CALNAME"), QStringLiteral("Vantor的桌面工具"));
    // A reversed span still gives a complete calendar, without events.
    if (span.first_year <= span.last_year) {
        holiday_events(out, days, span, stamp);
        festival_and_term_events(out, span, stamp);
        personal_events(out, dates, span, stamp);
    }
    out.line(QStringLiteral("END:VCALENDAR"));
    return out.bytes();
}

}  // namespace ical_export
