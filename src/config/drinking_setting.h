#pragma once
// config/drinking_setting.json: the daily target in cups and the ring's text mode.
// {"drinking_count": 8, "view_message": "positive"}
#include <nlohmann/json.hpp>
#include <optional>

// The stored object, or the default object (target 8, "positive"), which is then written.
nlohmann::ordered_json get_drinking_setting();
// Rewrites the file with the given object and returns it.
nlohmann::ordered_json set_drinking_setting(const nlohmann::ordered_json& setting);

// The integer value of a stored "drinking_count": a number, or a text of digits. Nothing for any
// other value, and for a number beyond int.
std::optional<int> drinking_count_value(const nlohmann::ordered_json& value);
