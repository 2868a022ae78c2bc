#pragma once
// config/weather_cache.json: the last forecast that was read whole, kept to be shown (marked with its
// time) while the weather service cannot be reached.
// {"county": "101210101", "countyName": "杭州", "time": "2026-12-14 08:00:00",
//  "days": [{"date": "14日", "weather": "晴", "temp": "2~13℃", "image": "d00"}, ...]}
#include <nlohmann/json.hpp>
#include <optional>

// The stored forecast, or nothing when there is none (a file that cannot be used is moved aside and
// logged, as every settings file is).
std::optional<nlohmann::ordered_json> get_weather_cache();
// Rewrites the file with the given forecast.
void set_weather_cache(const nlohmann::ordered_json& cache);
