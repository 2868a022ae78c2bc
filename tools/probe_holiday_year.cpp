// vantor-probe holiday-year YEAR [FILE]: the days of YEAR that do not follow their weekday, as the panel's
// holiday list and month calendar see them: one line each, "date<TAB>kind<TAB>休|班<TAB>source". With FILE,
// a year file (holidays/<year>.json) is checked and used first, as the panel would; a refused file is
// named on standard error and the run exits 1. The note of a year whose make-up days are not known ends
// the output.
#include <QDate>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "calendar/day_kinds.h"
#include "calendar/year_file.h"
#include "platform/failure.h"
#include "probe_commands.h"

namespace {

void print(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

int holiday_year(const QStringList& args)
{
    bool ok = false;
    const int year = args.value(0).toInt(&ok);
    if (args.isEmpty() || args.size() > 2 || !ok || year < 1901 || year > 2100) {
        std::fprintf(stderr, "usage: vantor-probe holiday-year YEAR [FILE]   (YEAR 1901..2100)\n");
        return 2;
    }
    DayKinds kinds;
    if (args.size() == 2) {
        QFile file(args[1]);
        if (!file.open(QIODevice::ReadOnly) || file.size() > year_file::max_bytes + 1) {
            std::fprintf(stderr, "holiday-year: cannot read %s (or it is far too large)\n", qPrintable(args[1]));
            return 1;
        }
        try {
            kinds.set_year_file(year_file::parse(file.read(year_file::max_bytes + 1), year));
        } catch (const Failure& failure) {
            std::fprintf(stderr, "holiday-year: %s refused: %s\n", qPrintable(args[1]), failure.what());
            return 1;
        }
    }
    // December of the year before too: a make-up day for 元旦 may fall there.
    for (QDate day(year - 1, 12, 1); day <= QDate(year, 12, 31); day = day.addDays(1)) {
        const DayKind kind = kinds.kind_of(day);
        if (!kind.off && !kind.make_up)
            continue;
        if (day.year() < year && kind.source != DaySource::year_file)
            continue;
        print(QStringLiteral("%1\t%2\t%3\t%4")
                  .arg(day.toString(Qt::ISODate), kind.kind, kind.off ? QStringLiteral("休") : QStringLiteral("班"),
                       DayKinds::source_name(kind.source)));
    }
    const QString note = kinds.missing_arrangement_note(year);
    if (!note.isEmpty())
        print(note);
    return 0;
}

ProbeRegistration reg("holiday-year", holiday_year);

}  // namespace
