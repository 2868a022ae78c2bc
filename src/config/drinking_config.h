#pragma once
// config/drinking_config.json: one record per day, [{"date": "2023-02-04", "count": 3}, ...].
#include <nlohmann/json.hpp>

// The stored records in file order; an empty array when the file is missing or empty.
nlohmann::ordered_json get_drinking_config();
// Updates the first record of the record's date in place, or appends the record; returns the array written.
nlohmann::ordered_json set_drinking_config(const nlohmann::ordered_json& record);
