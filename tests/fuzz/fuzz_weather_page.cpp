// The county forecast page: the first byte picks the hour (hence day or night icons) and how many days
// are asked for, the rest is the page. Whatever the page, the reader gives the days it could read and,
// when it stopped early, why.
#include "fuzz_support.h"
#include "get_info/get_weather_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int hour = data[0] % 24;
    const int days = 1 + (data[0] / 24) % 7;
    const WeatherReading reading = read_weather(fuzz::bytes_of(data + 1, size - 1), hour, days);

    if (reading.days.size() > days)
        fuzz::fail(QStringLiteral("%1 days read of %2").arg(reading.days.size()).arg(days));
    if (reading.error.isEmpty() != (reading.days.size() == days))
        fuzz::fail(
            QStringLiteral("%1 of %2 days read, error \"%3\"").arg(reading.days.size()).arg(days).arg(reading.error));
    for (const DayRecord& day : reading.days) {
        if (!day.temp.contains(QStringLiteral("℃")))
            fuzz::fail(QStringLiteral("temperature without ℃: %1").arg(day.temp));
        if (day.date.contains(QStringLiteral("（")))
            fuzz::fail(QStringLiteral("date not cut: %1").arg(day.date));
    }
    return 0;
}
