// config/drinking_setting.json: a file that parses and has the setting's shape is read as it is and
// written back to the same value, with a cup target the card can use; any other is moved aside and the
// default setting takes its place.
#include "config/drinking_setting.h"
#include "config/json_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QStringLiteral("drinking_setting.json");
    fuzz::json read;
    const std::optional<fuzz::json> stored =
        fuzz::stored_file(name, fuzz::bytes_of(data, size), [&] { read = get_drinking_setting(); });

    if (!stored) {
        const fuzz::json defaults = {{"drinking_count", 8}, {"view_message", "positive"}};
        if (read != defaults)
            fuzz::fail(QStringLiteral("not the default setting: %1").arg(fuzz::shown(read)));
        if (fuzz::file_content(name) != QByteArray::fromStdString(json_file::serialize(defaults)))
            fuzz::fail(QStringLiteral("the default setting was not written"));
        return 0;
    }
    if (read != *stored)
        fuzz::fail(QStringLiteral("read %1 from %2").arg(fuzz::shown(read), fuzz::shown(*stored)));
    if (!drinking_count_value(read.at("drinking_count")) || !read.at("view_message").is_string())
        fuzz::fail(QStringLiteral("accepted a setting the card cannot use: %1").arg(fuzz::shown(read)));
    set_drinking_setting(read);
    const fuzz::json again = get_drinking_setting();
    if (again != read)
        fuzz::fail(QStringLiteral("written %1, read back %2").arg(fuzz::shown(read), fuzz::shown(again)));
    return 0;
}
