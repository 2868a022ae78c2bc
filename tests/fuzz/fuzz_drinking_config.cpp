// config/drinking_config.json, the records of the cups drunk: a file that parses and holds records is
// read as it is, and the next stores (the ＋ of the drinking card) update the first record of their day in
// place or append, keeping every other record and member as it was read; a list with bad records among
// good keeps the good ones (a copy of the file set aside); any other file is moved aside and the records
// start empty.
#include "config/drinking_config.h"
#include "fuzz_support.h"

namespace {

// What the file should hold after storing record into records.
fuzz::json stored_into(fuzz::json records, const fuzz::json& record)
{
    for (fuzz::json& r : records) {
        if (r.at("date") == record.at("date")) {
            r["count"] = record.at("count");
            return records;
        }
    }
    records.push_back(record);
    return records;
}

void store_and_check(fuzz::json& records, const fuzz::json& record)
{
    const fuzz::json expected = stored_into(records, record);
    const fuzz::json written = set_drinking_config(record);
    const fuzz::json again = get_drinking_config();
    if (written != expected || again != expected)
        fuzz::fail(QStringLiteral("stored %1 into %2: wrote %3, read back %4")
                       .arg(fuzz::shown(record), fuzz::shown(records), fuzz::shown(written), fuzz::shown(again)));
    records = again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::json records;
    const std::optional<fuzz::json> stored = fuzz::stored_file(
        QStringLiteral("drinking_config.json"), fuzz::bytes_of(data, size), [&] { records = get_drinking_config(); },
        fuzz::Lines::records_salvaged);

    const fuzz::json expected = stored ? *stored : fuzz::json::array();
    if (records != expected)
        fuzz::fail(QStringLiteral("read %1, expected %2").arg(fuzz::shown(records), fuzz::shown(expected)));

    // A store into the first record's day, then one into a day that may or may not be there.
    if (!records.empty())
        store_and_check(records, {{"date", records.at(0).at("date")}, {"count", 7}});
    store_and_check(records, {{"date", "2023-02-04"}, {"count", 3}});
    return 0;
}
