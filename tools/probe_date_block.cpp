// vantor-probe date-block FROM [TO]: the date block for every day from FROM to TO (YYYY-MM-DD, inclusive),
// one line a day: the date, then the block's three lines, all separated by tabs.
#include <QDate>
#include <QStringList>
#include <cstdio>

#include "probe_commands.h"
#include "util/time_util.h"

namespace {

QDate parse_day(const QString& text)
{
    // Exactly four-digit year, two-digit month and day; QDate rejects days that do not exist.
    if (text.size() != 10)
        return QDate();
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

int date_block(const QStringList& args)
{
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: vantor-probe date-block FROM [TO]   (dates as YYYY-MM-DD)\n");
        return 2;
    }
    const QDate from = parse_day(args[0]);
    const QDate to = args.size() == 2 ? parse_day(args[1]) : from;
    for (int i = 0; i < args.size(); ++i) {
        if (!parse_day(args[i]).isValid()) {
            std::fprintf(stderr, "date-block: not a date (YYYY-MM-DD): %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    if (to < from) {
        std::fprintf(stderr, "date-block: TO (%s) is before FROM (%s)\n", qPrintable(args[1]), qPrintable(args[0]));
        return 2;
    }
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        QString line = day.toString(Qt::ISODate) + QLatin1Char('\t') + get_date_block_str(day);
        line.replace(QLatin1Char('\n'), QLatin1Char('\t'));
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    }
    return 0;
}

ProbeRegistration reg("date-block", date_block);

}  // namespace
