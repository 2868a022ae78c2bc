#pragma once
// config/drinking_config.json: one record per day, [{"date": "2023-02-04", "count": 3}, ...].
#include <nlohmann/json.hpp>

// The most cups a record counts. A count above it (or below 0) is the user's all the same: it is kept,
// brought into range, and said in the log. A record that is no record (no date, no count) is dropped
// alone, with its date in the log; the file as it was is copied aside first. A person cannot drink so
// many cups in a day (the daily target goes up to 100), and the ring's text still fits the card.
constexpr int drinking_config_max_count = 999;

// The stored records in file order; an empty array when the file is missing or empty.
nlohmann::ordered_json get_drinking_config();
// Updates the first record of the record's date in place, or appends the record; returns the array written.
nlohmann::ordered_json set_drinking_config(const nlohmann::ordered_json& record);
