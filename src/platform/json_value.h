#pragma once
// Reading single values out of JSON that comes from outside (a settings file, a service's answer),
// where a member may hold anything.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace json_value {

// A JSON integer, or, with texts_too, a text that holds a whole number (blanks around it allowed), that
// fits the type asked for; nothing otherwise.
std::optional<qint64> whole_number(const nlohmann::ordered_json& value, bool texts_too);
std::optional<int> int_number(const nlohmann::ordered_json& value, bool texts_too);

// The text of a JSON string. Throws nlohmann's type_error for anything else.
QString text_of(const nlohmann::ordered_json& value);

}  // namespace json_value
