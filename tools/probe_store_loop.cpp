// vantor-probe store-loop [STORES]: the ＋ of the drinking card, pressed over and over, in the current
// working directory: the records file config/drinking_config.json gets one more cup per store, through
// set_drinking_config(), up to CUPS a day and then on a new day. Made to be killed at any moment.
//
// It starts as the panel does, removing the temporary files that a write cut short left in config/
// ("removed PATH" for each), then continues from what the records file holds and prints "started N"
// with the stores the file already reflects. After each store returns it prints "stored N DATE COUNT":
// the file then holds N stores. The file after n stores is fixed: days from 2020-01-01, each with CUPS
// cups, the last with the rest. It stops after STORES stores (default: never); 0 only cleans up.
#include <QDate>
#include <QStringList>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "config/drinking_config.h"
#include "config/json_file.h"
#include "probe_commands.h"

namespace {

constexpr int cups = 8;
const QDate first_day(2020, 1, 1);

int store_loop(const QStringList& args)
{
    bool ok = true;
    const long long stores = args.isEmpty() ? std::numeric_limits<long long>::max() : args[0].toLongLong(&ok);
    if (args.size() > 1 || !ok || stores < 0) {
        std::fprintf(stderr, "usage: vantor-probe store-loop [STORES]\n");
        return 2;
    }
    for (const QString& leftover : json_file::remove_leftover_temporaries())
        std::printf("removed %s\n", qPrintable(leftover));

    try {
        // Where the file stands. Anything but the fixed sequence is an error, which the experiment counts
        // as a corrupt file.
        const nlohmann::ordered_json records = get_drinking_config();
        long long done = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const nlohmann::ordered_json& r = records[i];
            const QString expected_date = first_day.addDays(static_cast<qint64>(i)).toString(Qt::ISODate);
            const int count = r.at("count").get<int>();
            if (QString::fromStdString(r.at("date").get<std::string>()) != expected_date || count < 1 || count > cups ||
                (i + 1 < records.size() && count != cups))
                throw std::runtime_error("record " + std::to_string(i) +
                                         " is not the one expected: " + json_file::serialize(r));
            done += count;
        }
        std::printf("started %lld\n", done);
        std::fflush(stdout);

        for (long long n = 0; n < stores; ++n) {
            const long long next = done + 1;
            const QString date = first_day.addDays((next - 1) / cups).toString(Qt::ISODate);
            const int count = static_cast<int>((next - 1) % cups) + 1;
            set_drinking_config({{"date", date.toStdString()}, {"count", count}});
            done = next;
            std::printf("stored %lld %s %d\n", done, qPrintable(date), count);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store-loop: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

static ProbeRegistration reg("store-loop", store_loop);
