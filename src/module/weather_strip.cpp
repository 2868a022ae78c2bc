#include "module/weather_strip.h"

#include <QVector>
#include <limits>
#include <stdexcept>

namespace weather_strip {

bool is_rainy(const QString& weather) { return weather.contains(QStringLiteral("雨")); }

QString slot_info_text(int slot_index, const QString& date, const QString& weather)
{
    const QString line = date + QLatin1Char(' ') + weather;
    if (slot_index == 0)
        return line;
    const QVector<uint> characters = line.toUcs4();
    if (characters.size() < 10)
        return date + QLatin1Char('\n') + weather;
    const int k = characters.size() / 2 + 1;
    return QString::fromUcs4(characters.constData(), k) + QLatin1Char('\n') +
           QString::fromUcs4(characters.constData() + k, characters.size() - k);
}

qint64 county_code(const nlohmann::ordered_json& county)
{
    if (county.is_number_unsigned()) {
        const auto value = county.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(value);
    } else if (county.is_number_integer()) {
        return county.get<std::int64_t>();
    } else if (county.is_string()) {
        bool ok = false;
        const qint64 value = QString::fromStdString(county.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    throw std::runtime_error("the stored county code is not a whole number: " + county.dump());
}

}  // namespace weather_strip
