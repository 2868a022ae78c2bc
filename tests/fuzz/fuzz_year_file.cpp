// A yearly holiday file as it comes from the service or from holidays/: the first byte picks the year it
// is asked for (2026 to 2029), the rest is the file. Whatever the bytes, the file is refused with a
// Failure, or what is read keeps the check's promises: the year asked for, 1 to 60 days in date order,
// no date twice, each in the year or the December before, each named by holiday names.
#include "calendar/year_file.h"
#include "fuzz_support.h"
#include "platform/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int year = 2026 + data[0] % 4;
    const QByteArray bytes = fuzz::bytes_of(data + 1, size - 1);
    year_file::YearFile file;
    try {
        file = year_file::parse(bytes, year);
    } catch (const Failure&) {
        return 0;
    }
    if (bytes.size() > year_file::max_bytes)
        fuzz::fail(QStringLiteral("a file of %1 bytes was read").arg(bytes.size()));
    if (file.year != year)
        fuzz::fail(QStringLiteral("asked for %1, read %2").arg(year).arg(file.year));
    if (file.days.isEmpty() || file.days.size() > year_file::max_days)
        fuzz::fail(QStringLiteral("%1 days were read").arg(file.days.size()));
    QDate before;
    for (const year_file::Day& day : file.days) {
        if (before.isValid() && !(before < day.date))
            fuzz::fail(
                QStringLiteral("%1 follows %2").arg(day.date.toString(Qt::ISODate), before.toString(Qt::ISODate)));
        before = day.date;
        if (day.date.year() != year && !(day.date.year() == year - 1 && day.date.month() == 12))
            fuzz::fail(QStringLiteral("%1 is outside %2").arg(day.date.toString(Qt::ISODate)).arg(year));
        for (const QString& part : day.name.split(QStringLiteral("、")))
            if (!year_file::holiday_names().contains(part))
                fuzz::fail(QStringLiteral("the name %1 was read").arg(day.name.left(100)));
    }
    return 0;
}
