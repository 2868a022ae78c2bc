// config/drink_reminder.json as the user or a crash may have left it: a file that parses and that the
// reminder can use gives a setting it can use (minutes 1 to 240, from before to), the file's own
// members where it has them, and that setting written and read back is the same; any other file is
// moved aside and the default setting (off) takes its place.
#include "config/drink_reminder_setting.h"
#include "config/json_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QStringLiteral("drink_reminder.json");
    ReminderSetting read;
    const std::optional<fuzz::json> stored =
        fuzz::stored_file(name, fuzz::bytes_of(data, size), [&] { read = get_drink_reminder_setting(); });

    if (!stored) {
        if (read != ReminderSetting())
            fuzz::fail(QStringLiteral("not the default setting: %1").arg(fuzz::shown(drink_reminder_json(read))));
        if (fuzz::file_content(name) != QByteArray::fromStdString(json_file::serialize(drink_reminder_json(read))))
            fuzz::fail(QStringLiteral("the default setting was not written"));
        return 0;
    }
    if (!read.usable())
        fuzz::fail(QStringLiteral("accepted a setting the reminder cannot use: %1").arg(fuzz::shown(*stored)));
    const fuzz::json written = drink_reminder_json(read);
    for (const auto& member : written.items()) {
        const auto own = stored->find(member.key());
        if (own != stored->end() && *own != member.value())
            fuzz::fail(QStringLiteral("read %1 from %2").arg(fuzz::shown(written), fuzz::shown(*stored)));
    }
    set_drink_reminder_setting(read);
    if (get_drink_reminder_setting() != read)
        fuzz::fail(QStringLiteral("written %1, read back otherwise").arg(fuzz::shown(written)));
    return 0;
}
