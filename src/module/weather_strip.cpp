#include "module/weather_strip.h"

#include <QVector>
#include <stdexcept>

#include "platform/json_value.h"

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
    if (const std::optional<qint64> code = json_value::whole_number(county, true))
        return *code;
    throw std::runtime_error("the stored county code is not a whole number: " + county.dump());
}

}  // namespace weather_strip
