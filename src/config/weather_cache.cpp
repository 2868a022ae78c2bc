#include "config/weather_cache.h"

#include "config/setting_table.h"

using setting_table::json;

namespace {

bool is_text_member(const json& object, const char* key)
{
    const auto member = object.find(key);
    return member != object.end() && member->is_string();
}

bool is_list_of_days(const json& value)
{
    if (!value.is_array())
        return false;
    for (const json& day : value)
        if (!day.is_object() || !is_text_member(day, "date") || !is_text_member(day, "weather") ||
            !is_text_member(day, "temp") || !is_text_member(day, "image"))
            return false;
    return true;
}

// Only ever written with a forecast: no member has a default.
const setting_table::File& file()
{
    using setting_table::is_text;
    static const setting_table::File table{"weather_cache.json",
                                           {{"county", nullptr, is_text, true},
                                            {"countyName", nullptr, is_text, true},
                                            {"time", nullptr, is_text, true},
                                            {"days", nullptr, is_list_of_days, true}}};
    return table;
}

}  // namespace

std::optional<nlohmann::ordered_json> get_weather_cache() { return setting_table::read(file()); }

void set_weather_cache(const nlohmann::ordered_json& cache) { setting_table::write(file(), cache); }
