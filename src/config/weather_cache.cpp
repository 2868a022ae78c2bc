#include "config/weather_cache.h"

#include "config/json_file.h"

using json_file::json;

namespace {

QString path() { return json_file::config_path(QStringLiteral("weather_cache.json")); }

bool is_text(const json& object, const char* key)
{
    const auto member = object.find(key);
    return member != object.end() && member->is_string();
}

bool has_cache_shape(const json& value)
{
    if (!value.is_object() || !is_text(value, "county") || !is_text(value, "countyName") || !is_text(value, "time"))
        return false;
    const auto days = value.find("days");
    if (days == value.end() || !days->is_array())
        return false;
    for (const json& day : *days)
        if (!day.is_object() || !is_text(day, "date") || !is_text(day, "weather") || !is_text(day, "temp") ||
            !is_text(day, "image"))
            return false;
    return true;
}

}  // namespace

std::optional<nlohmann::ordered_json> get_weather_cache() { return json_file::read(path(), has_cache_shape); }

void set_weather_cache(const nlohmann::ordered_json& cache) { json_file::write(path(), cache); }
