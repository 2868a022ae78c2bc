// config/city_setting.json as the user or a crash may have left it: a file that parses is read as it is
// and written back to the same value; any other is moved aside and the empty city takes its place.
#include "config/city_setting.h"
#include "config/json_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QStringLiteral("city_setting.json");
    fuzz::json read;
    const std::optional<fuzz::json> stored =
        fuzz::stored_file(name, fuzz::bytes_of(data, size), [&] { read = get_city_setting(); });

    if (!stored) {
        const fuzz::json defaults = {{"province", ""}, {"city", ""}, {"county", ""}, {"countyName", ""}};
        if (read != defaults)
            fuzz::fail(QStringLiteral("not the empty city: %1").arg(fuzz::shown(read)));
        if (fuzz::file_content(name) != QByteArray::fromStdString(json_file::serialize(defaults)))
            fuzz::fail(QStringLiteral("the empty city was not written"));
        return 0;
    }
    if (read != *stored)
        fuzz::fail(QStringLiteral("read %1 from %2").arg(fuzz::shown(read), fuzz::shown(*stored)));
    set_city_setting(read);
    const fuzz::json again = get_city_setting();
    if (again != read)
        fuzz::fail(QStringLiteral("written %1, read back %2").arg(fuzz::shown(read), fuzz::shown(again)));
    return 0;
}
