/*
 * Reads whole numbers and texts out of JSON values; whole_number does the 64-bit work and
 * int_number narrows its result.
 */
#include "platform/json_value.h"

#include <limits>

namespace json_value {

std::optional<qint64> whole_number(const nlohmann::ordered_json& value, bool texts_too)
{
    // Asked first because is_number_integer() also holds for unsigned values: 18446744073709551615
    // would come out there as -1, here it gives nothing.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(n);
    } else if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    } else if (texts_too && value.is_string()) {
        bool ok = false;
        // "4.5" or a number beyond 64 bits leaves `ok` false.
        const qint64 n = text_of(value).trimmed().toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

std::optional<int> int_number(const nlohmann::ordered_json& value, bool texts_too)
{
    const std::optional<qint64> n = whole_number(value, texts_too);
    // 3000000000 passes whole_number but not this check.
    if (n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
        return static_cast<int>(*n);
    return std::nullopt;
}

QString text_of(const nlohmann::ordered_json& value)
{
    return QString::fromStdString(value.get_ref<const std::string&>());
}

}  // namespace json_value
