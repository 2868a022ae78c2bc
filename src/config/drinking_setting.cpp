#include "config/drinking_setting.h"

#include <QString>

#include "config/json_file.h"
#include "platform/json_value.h"

using json_file::json;

namespace {

QString path() { return json_file::config_path(QStringLiteral("drinking_setting.json")); }

bool has_setting_shape(const json& value)
{
    if (!value.is_object())
        return false;
    const auto count = value.find("drinking_count");
    const auto mode = value.find("view_message");
    return count != value.end() && drinking_count_value(*count).has_value() && mode != value.end() && mode->is_string();
}

}  // namespace

std::optional<int> drinking_count_value(const nlohmann::ordered_json& value)
{
    // Anything beyond int is not a cup count.
    return json_value::int_number(value, true);
}

nlohmann::ordered_json get_drinking_setting()
{
    const json defaults = {{"drinking_count", 8}, {"view_message", "positive"}};
    return json_file::read_or_default(path(), defaults, has_setting_shape);
}

nlohmann::ordered_json set_drinking_setting(const nlohmann::ordered_json& setting)
{
    json_file::write(path(), setting);
    return setting;
}
