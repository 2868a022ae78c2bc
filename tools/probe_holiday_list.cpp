// vantor-probe holiday-list [DATE]: the seven lines of the holiday card on DATE (YYYY-MM-DD, default today)
// from the compiled-in table alone, one per line. A year the table does not cover is named on standard
// error, as the panel logs it.
#include <QDate>
#include <QStringList>
#include <cstdio>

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
    const HolidayTableList list = holiday_table_list(day);
    for (const int year : list.uncovered_years)
        std::fprintf(stderr, "holiday-list: %d is not in the table; its days follow the weekday\n", year);
    const QByteArray bytes = list.text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    return 0;
}

ProbeRegistration reg("holiday-list", holiday_list);

}  // namespace
