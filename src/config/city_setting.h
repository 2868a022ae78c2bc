#pragma once
// config/city_setting.json: the county chosen for the weather strip.
// {"province": "21", "city": "2101", "county": "101210101", "countyName": "杭州"}
#include <nlohmann/json.hpp>
#include <optional>

// The stored object, or the default object (four empty texts), which is then written.
nlohmann::ordered_json get_city_setting();
// The stored object, without writing a default: nothing when none is stored.
std::optional<nlohmann::ordered_json> stored_city_setting();
// Rewrites the file with the given object and returns it.
nlohmann::ordered_json set_city_setting(const nlohmann::ordered_json& setting);
