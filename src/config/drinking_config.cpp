#include "config/drinking_config.h"

#include "config/json_file.h"
#include "platform/json_value.h"

using json_file::json;

namespace {

QString path() { return json_file::config_path(QStringLiteral("drinking_config.json")); }

bool is_record(const json& value)
{
    if (!value.is_object())
        return false;
    const auto date = value.find("date");
    const auto count = value.find("count");
    if (date == value.end() || !date->is_string() || count == value.end())
        return false;
    const std::optional<int> cups = json_value::int_number(*count, false);
    return cups && *cups >= 0 && *cups <= drinking_config_max_count;
}

bool has_records_shape(const json& value)
{
    if (!value.is_array())
        return false;
    for (const json& record : value)
        if (!is_record(record))
            return false;
    return true;
}

}  // namespace

nlohmann::ordered_json get_drinking_config()
{
    std::optional<json> stored = json_file::read(path(), has_records_shape, json_file::max_records_bytes);
    return stored ? *std::move(stored) : json::array();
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
