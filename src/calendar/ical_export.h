#pragma once
// The calendar as an iCalendar file (RFC 5545) for other calendar programs: over a span of years, the
// days off and make-up working days (with the source that says so), the traditional festivals and the
// solar terms, and the user's own dates with their reminders as alarms.
//
// Every event is an all-day event (DTSTART;VALUE=DATE, DTEND the day after). A run of days off of one
// holiday from one source is one event; each make-up working day, festival and solar term is one. A
// personal date that recurs on the same Gregorian day every year is one event with RRULE:FREQ=YEARLY;
// a 农历 date, or 2月29日 (which falls on 2月28日 in other years), is not yearly in the Gregorian
// calendar, so each of its occurrences in the span is an event of its own. UIDs are stable, so that a
// second export of the same span replaces the first in a calendar that imports it again.
//
// Written as the standard asks: CRLF line ends, lines folded at 75 octets (never inside a UTF-8
// character), TEXT values escaped (\\ \; \, \n).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "calendar/personal_dates.h"

class DayKinds;

namespace ical_export {

struct Span {
    int first_year = 0;
    int last_year = 0;
};

// The calendar of the years of the span (both included); `stamp` is the export's time (DTSTAMP).
QByteArray calendar(const DayKinds& days, const QList<personal_dates::PersonalDate>& dates, const Span& span,
                    const QDateTime& stamp);

// The building blocks, for the tests of the format.
QString escaped_text(const QString& text);
QByteArray folded(const QByteArray& line);
// A VALARM trigger relative to the start of the day: at `time` on the day, `days_before` days before.
QString trigger(int days_before, const QTime& time);

}  // namespace ical_export
