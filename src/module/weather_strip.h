#pragma once
// Text rules of the weather strip, kept apart from the panel so they can be checked on their own.
#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>

namespace weather_strip {

// A day whose weather text mentions rain anywhere ("小雨", "雷阵雨", "多云转小到中雨") gets its icon
// from the blue sheet.
bool is_rainy(const QString& weather);

// The text of a slot's weather label. Slot 0 (today) shows "date weather" on one line. The smaller
// slots have room for about six characters a line: a line text of 10 or more characters is broken after
// its first (length div 2) + 1 characters, a shorter one shows the date and the weather on two lines.
// Lengths count characters (code points), not UTF-16 units.
QString slot_info_text(int slot_index, const QString& date, const QString& weather);

// The county code of a stored `county` value: a JSON integer, or text holding a whole number (blanks
// around it allowed). Throws std::runtime_error for anything else.
qint64 county_code(const nlohmann::ordered_json& county);

}  // namespace weather_strip
