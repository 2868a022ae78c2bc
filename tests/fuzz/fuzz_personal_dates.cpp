// config/personal_dates.json: whatever the file holds, it is moved aside whole or used, an entry that
// cannot be used dropped with a line naming the file; the dates read are dates that can be, each falls
// where its rules say (a yearly date in every year of the lunar table's middle, a once date in its
// year), and written back they are read again the same.
#include "calendar/personal_dates.h"
#include "config/personal_dates_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<personal_dates::PersonalDate> read;
    fuzz::stored_file(
        QStringLiteral("personal_dates.json"), fuzz::bytes_of(data, size), [&] { read = personal_dates_file::load(); },
        fuzz::Lines::entries_dropped);
    for (const personal_dates::PersonalDate& date : read) {
        const QString problem = personal_dates::problem(date);
        if (!problem.isEmpty())
            fuzz::fail(QStringLiteral("a date that cannot be was read: %1").arg(problem));
        if (date.name != personal_dates::clean_name(date.name))
            fuzz::fail(QStringLiteral("a name that is not one line of plain text was read"));
        if (date.yearly) {
            for (int year : {1950, 2024, 2025, 2033, 2099})
                if (!personal_dates::occurrence_in(date, year).isValid())
                    fuzz::fail(QStringLiteral("%1 does not fall in %2").arg(personal_dates::date_text(date)).arg(year));
        } else if (!date.origin_year || !personal_dates::occurrence_in(date, *date.origin_year).isValid()) {
            fuzz::fail(QStringLiteral("a once date does not fall in its year"));
        }
    }
    if (read.isEmpty())
        return 0;
    personal_dates_file::save(read);
    if (personal_dates_file::load() != read)
        fuzz::fail(QStringLiteral("the dates written are not read back the same"));
    return 0;
}
