// config/display_setting.json as the user or a crash may have left it: a file of the right shape gives
// its appearance (an unknown word reads as 跟随系统) and its monitor's name, and that choice written and
// read back is the same; any other file is moved aside and the defaults (跟随系统, the primary) take
// its place.
#include "config/display_setting.h"
#include "config/json_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QStringLiteral("display_setting.json");
    DisplaySetting read;
    const std::optional<fuzz::json> stored =
        fuzz::stored_file(name, fuzz::bytes_of(data, size), [&] { read = get_display_setting(); });

    if (!stored) {
        if (read.appearance != DisplaySetting::Appearance::system || !read.screen.isEmpty())
            fuzz::fail(QStringLiteral("not the defaults: %1, %2").arg(appearance_key(read.appearance), read.screen));
        if (fuzz::file_content(name) != QByteArray(R"({"appearance": "system", "screen": ""})"))
            fuzz::fail(QStringLiteral("the defaults were not written: %1").arg(QString::fromUtf8(fuzz::file_content(name))));
        return 0;
    }
    const QString word = QString::fromStdString(stored->at("appearance").get<std::string>());
    if (appearance_key(read.appearance) != word && read.appearance != DisplaySetting::Appearance::system)
        fuzz::fail(QStringLiteral("read %1 from %2").arg(appearance_key(read.appearance), fuzz::shown(*stored)));
    if (read.screen != QString::fromStdString(stored->at("screen").get<std::string>()))
        fuzz::fail(QStringLiteral("read the monitor %1 from %2").arg(read.screen, fuzz::shown(*stored)));
    set_display_setting(read);
    const DisplaySetting again = get_display_setting();
    if (again.appearance != read.appearance || again.screen != read.screen)
        fuzz::fail(QStringLiteral("written %1, read back otherwise").arg(fuzz::shown(*stored)));
    return 0;
}
