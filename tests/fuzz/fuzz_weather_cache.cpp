// config/weather_cache.json: a file that parses and has the cache's shape is read as it is and written
// back to the same value; any other is moved aside and there is no cached forecast.
#include "config/weather_cache.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QStringLiteral("weather_cache.json");
    std::optional<fuzz::json> read;
    const std::optional<fuzz::json> stored =
        fuzz::stored_file(name, fuzz::bytes_of(data, size), [&] { read = get_weather_cache(); });

    if (!stored) {
        if (read)
            fuzz::fail(QStringLiteral("a forecast from an unusable file: %1").arg(fuzz::shown(*read)));
        return 0;
    }
    if (!read || *read != *stored)
        fuzz::fail(QStringLiteral("read %1 from %2")
                       .arg(read ? fuzz::shown(*read) : QStringLiteral("nothing"), fuzz::shown(*stored)));
    set_weather_cache(*read);
    const std::optional<fuzz::json> again = get_weather_cache();
    if (!again || *again != *read)
        fuzz::fail(QStringLiteral("written %1, read back %2")
                       .arg(fuzz::shown(*read), again ? fuzz::shown(*again) : QStringLiteral("nothing")));
    return 0;
}
