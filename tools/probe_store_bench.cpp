// vantor-probe store-bench [RECORDS] [STORES]: the cost of storing today's cup count into a records file
// that already holds RECORDS days (default 3650, ten years), as the minute tick does every minute.
// Runs in a temporary working directory; prints the median and mean time per store.
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "config/drinking_config.h"
#include "config/json_file.h"
#include "probe_commands.h"

namespace {

double median_of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int store_bench(const QStringList& args)
{
    bool ok = true;
    const int records = args.size() > 0 ? args[0].toInt(&ok) : 3650;
    if (!ok || records < 0) {
        std::fprintf(stderr, "store-bench: RECORDS must be a whole number of days\n");
        return 2;
    }
    const int stores = args.size() > 1 ? args[1].toInt(&ok) : 200;
    if (!ok || stores < 1) {
        std::fprintf(stderr, "store-bench: STORES must be a positive number\n");
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "store-bench: cannot create a temporary folder\n");
        return 1;
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());

    // RECORDS days up to yesterday; the first store appends today, the others update it in place.
    const QDate today = QDate::currentDate();
    nlohmann::ordered_json history = nlohmann::ordered_json::array();
    for (int back = records; back >= 1; --back)
        history.push_back({{"date", today.addDays(-back).toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
                           {"count", back % 13}});
    json_file::write(json_file::config_path(QStringLiteral("drinking_config.json")), history);
    const qint64 file_size = QFileInfo(json_file::config_path(QStringLiteral("drinking_config.json"))).size();

    const std::string today_text = today.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(stores));
    QElapsedTimer timer;
    for (int i = 0; i < stores; ++i) {
        timer.start();
        set_drinking_config({{"date", today_text}, {"count", i % 20}});
        micros.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    }
    // Every store went into the one file: the days before, and today once.
    const size_t kept = get_drinking_config().size();

    // Where the time goes: reading (parse and shape check) and serialising, without the disk write.
    std::vector<double> read_micros, serialize_micros;
    for (int i = 0; i < stores; ++i) {
        timer.start();
        const nlohmann::ordered_json all = get_drinking_config();
        read_micros.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
        timer.start();
        const std::string text = json_file::serialize(all);
        serialize_micros.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    }
    QDir::setCurrent(previous);
    if (kept != static_cast<size_t>(records) + 1) {
        std::fprintf(stderr, "store-bench: the file holds %zu records, expected %d\n", kept, records + 1);
        return 1;
    }
    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    const double median = median_of(micros);
    const double mean = std::accumulate(micros.begin(), micros.end(), 0.0) / static_cast<double>(micros.size());
    std::printf("records file: %d days, %lld bytes\n", records, static_cast<long long>(file_size));
    std::printf("stores: %d\n", stores);
    std::printf("per store: median %.1f us, mean %.1f us, min %.1f us, max %.1f us\n", median, mean, sorted.front(),
                sorted.back());
    std::printf("of which: read %.1f us, serialise %.1f us (medians); the rest is the atomic write\n",
                median_of(read_micros), median_of(serialize_micros));
    return 0;
}

}  // namespace

static ProbeRegistration reg("store-bench", store_bench);
