// vantor-probe holiday-list [DATE]: the seven lines of the holiday card on DATE (YYYY-MM-DD, default today)
// from the program's own sources (the compiled-in table, the law's days off for a year after it), one per
// line. A year whose arrangement the program lacks is named on standard error, as the panel says it.
#include <QDate>
#include <QStringList>
#include <cstdio>

#include "calendar/day_kinds.h"
#include "platform/clock.h"
#include "probe_commands.h"
#include "util/count_down_util.h"

namespace {

int holiday_list(const QStringList& args)
{
    if (args.size() > 1) {
        std::fprintf(stderr, "usage: vantor-probe holiday-list [DATE]   (DATE as YYYY-MM-DD, default today)\n");
        return 2;
    }
    // Exactly four-digit year, two-digit month and day; QDate rejects days that do not exist.
    const QDate day = args.isEmpty()         ? clock_source::now().date()
                      : args[0].size() == 10 ? QDate::fromString(args[0], QStringLiteral("yyyy-MM-dd"))
                                             : QDate();
    if (!day.isValid()) {
        std::fprintf(stderr, "holiday-list: not a date (YYYY-MM-DD): %s\n", qPrintable(args[0]));
        return 2;
    }
    const DayKinds kinds;
    const HolidayTableList list = holiday_table_list(kinds, day);
    for (const QString& note : list.notes)
        std::fprintf(stderr, "holiday-list: %s: only the law's days off, other days by weekday\n", qPrintable(note));
    const QByteArray bytes = list.text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    return 0;
}

ProbeRegistration reg("holiday-list", holiday_list);

}  // namespace
