#include "config/city_setting.h"

#include "config/json_file.h"

using json_file::json;

namespace {

const char* const keys[] = {"province", "city", "county", "countyName"};

QString path() { return json_file::config_path(QStringLiteral("city_setting.json")); }

// An object whose known members are texts, and which names the county it stores: a county code without
// its name would put one county's forecast under another's label. Other missing members are the
// caller's business.
bool has_city_shape(const json& value)
{
    if (!value.is_object())
        return false;
    for (const char* key : keys) {
        const auto member = value.find(key);
        if (member != value.end() && !member->is_string())
            return false;
    }
    const auto county = value.find("county");
    const auto name = value.find("countyName");
    const bool names_a_county = county != value.end() && !county->get_ref<const std::string&>().empty();
    return !names_a_county || (name != value.end() && !name->get_ref<const std::string&>().empty());
}

}  // namespace

nlohmann::ordered_json get_city_setting()
{
    json defaults = json::object();
    for (const char* key : keys)
        defaults[key] = "";
    return json_file::read_or_default(path(), defaults, has_city_shape);
}

std::optional<nlohmann::ordered_json> stored_city_setting() { return json_file::read(path(), has_city_shape); }

nlohmann::ordered_json set_city_setting(const nlohmann::ordered_json& setting)
{
    json_file::write(path(), setting);
    return setting;
}
