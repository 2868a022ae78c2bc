#include "config/drinking_config.h"

#include "config/json_file.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include "platform/json_value.h"

using json_file::json;

namespace {

QString path() { return json_file::config_path(QStringLiteral("drinking_config.json")); }

// What becomes of one stored record: kept as it is, kept with its count brought into range, or dropped.
enum class Verdict { kept, capped, dropped };

// The count of a record, brought into 0..max; nothing for a value that is no count at all.
std::optional<int> count_of(const json& count, bool* capped)
{
    *capped = false;
    if (const std::optional<int> cups = json_value::int_number(count, false)) {
        *capped = *cups < 0 || *cups > drinking_config_max_count;
        return std::clamp(*cups, 0, drinking_config_max_count);
    }
    // A whole number beyond int's range is still a count (a huge one).
    if (count.is_number_unsigned() || (count.is_number_integer() && count.get<std::int64_t>() > 0)) {
        *capped = true;
        return drinking_config_max_count;
    }
    if (count.is_number_integer()) {
        *capped = true;
        return 0;
    }
    return std::nullopt;
}

// Looks at one record and mends it where it can; *said tells what was done, for the log.
Verdict salvage(json& record, QString* said)
{
    const auto shown = [](const json& value) { return QString::fromStdString(value.dump()); };
    if (!record.is_object()) {
        *said = QStringLiteral("不是一条记录: %1").arg(shown(record).left(80));
        return Verdict::dropped;
    }
    const auto date = record.find("date");
    const QString day = date != record.end() && date->is_string() ? QString::fromStdString(date->get<std::string>())
                                                                  : QStringLiteral("(没有日期)");
    if (date == record.end() || !date->is_string()) {
        *said = QStringLiteral("日期 %1 的记录没有有效的日期, 已丢弃: %2").arg(day, shown(record).left(80));
        return Verdict::dropped;
    }
    const auto count = record.find("count");
    bool capped = false;
    const std::optional<int> cups = count == record.end() ? std::nullopt : count_of(*count, &capped);
    if (!cups) {
        *said = QStringLiteral("日期 %1 的记录没有有效的杯数, 已丢弃: %2").arg(day, shown(record).left(80));
        return Verdict::dropped;
    }
    if (!capped)
        return Verdict::kept;
    *said = QStringLiteral("日期 %1 的杯数 %2 超出 0 到 %3, 按 %4 杯保存")
                .arg(day, shown(*count))
                .arg(drinking_config_max_count)
                .arg(*cups);
    (*count) = *cups;
    return Verdict::capped;
}

bool is_array(const json& value) { return value.is_array(); }

}  // namespace

nlohmann::ordered_json get_drinking_config()
{
    // A file of another shape altogether is moved aside; in a list of records, each bad one is dropped
    // alone (or mended, for a count out of range), and every good one is kept in its place.
    std::optional<json> stored = json_file::read(path(), is_array, json_file::max_records_bytes);
    if (!stored)
        return json::array();
    json records = json::array();
    QStringList said;
    for (json& record : *stored) {
        QString what;
        if (salvage(record, &what) != Verdict::dropped)
            records.push_back(std::move(record));
        if (!what.isEmpty())
            said << what;
    }
    if (said.isEmpty())
        return records;
    // What the user had is kept whole beside the file, once, before the mended records replace it.
    try {
        json_file::copy_aside(path(), QStringLiteral("%1条记录有误").arg(said.size()));
        for (const QString& line : said)
            json_file::log_error(QStringLiteral("喝水记录: %1").arg(line));
        json_file::write(path(), records);
    } catch (const std::runtime_error& e) {
        json_file::log_error(QString::fromUtf8(e.what()));
    }
    return records;
}

nlohmann::ordered_json set_drinking_config(const nlohmann::ordered_json& record)
{
    json records = get_drinking_config();
    const json& date = record.at("date");
    bool found = false;
    for (json& stored : records) {
        if (stored.at("date") == date) {
            // The minute tick stores today's count every minute: a count the file already holds is not
            // written again, so an idle panel does not rewrite (and flush) the file once a minute.
            if (stored.at("count") == record.at("count"))
                return records;
            stored["count"] = record.at("count");
            found = true;
            break;
        }
    }
    if (!found)
        records.push_back(record);
    json_file::write(path(), records);
    return records;
}
