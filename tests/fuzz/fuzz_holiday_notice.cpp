// The text a person pastes as the State Council's holiday notice. Whatever it holds, it is refused with a
// Failure, or what is read keeps the reader's promises: a year of the lunar table, at least one festival
// each with days off, every day once, and bytes that the year-file check takes as that year's file with
// the same days.
#include "calendar/holiday_notice.h"
#include "fuzz_support.h"
#include "platform/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes_of(data, size));
    holiday_notice::Notice notice;
    try {
        notice = holiday_notice::read(text);
    } catch (const Failure&) {
        return 0;
    }
    if (notice.year < 1901 || notice.year > 2100)
        fuzz::fail(QStringLiteral("the year %1 was read").arg(notice.year));
    if (notice.festivals.isEmpty())
        fuzz::fail(QStringLiteral("a notice without festivals was read"));
    int days = 0;
    for (const holiday_notice::Festival& festival : notice.festivals) {
        if (festival.off.isEmpty())
            fuzz::fail(QStringLiteral("%1 has no day off").arg(festival.name.left(40)));
        days += festival.off.size() + festival.make_up.size();
    }
    year_file::YearFile file;
    try {
        file = year_file::parse(notice.bytes, notice.year);
    } catch (const Failure& e) {
        fuzz::fail(QStringLiteral("the bytes written are refused as a year file: %1").arg(e.message()));
    }
    if (file.days.size() != days || notice.file.days.size() != days)
        fuzz::fail(QStringLiteral("%1 days read, %2 in the file").arg(days).arg(file.days.size()));
    for (int i = 0; i < file.days.size(); ++i)
        if (file.days[i].date != notice.file.days[i].date || file.days[i].off != notice.file.days[i].off)
            fuzz::fail(QStringLiteral("the file's day %1 is not the one read").arg(i));
    (void)holiday_notice::summary(notice);
    return 0;
}
