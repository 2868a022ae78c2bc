#include "config/drinking_setting.h"

#include "config/setting_table.h"
#include "platform/json_value.h"

using setting_table::json;

namespace {

bool is_count(const json& value) { return drinking_count_value(value).has_value(); }

const setting_table::File& file()
{
    static const setting_table::File table{
        "drinking_setting.json",
        {{"drinking_count", 8, is_count, true}, {"view_message", "positive", setting_table::is_text, true}}};
    return table;
}

}  // namespace

std::optional<int> drinking_count_value(const nlohmann::ordered_json& value)
{
    // Anything beyond int is not a cup count.
    return json_value::int_number(value, true);
}

nlohmann::ordered_json get_drinking_setting() { return setting_table::read_or_default(file()); }

nlohmann::ordered_json set_drinking_setting(const nlohmann::ordered_json& setting)
{
    setting_table::write(file(), setting);
    return setting;
}
