#include "config/display_setting.h"

#include "config/setting_table.h"

using setting_table::json;

namespace {

// An output name is short; a longer text is no name of a monitor.
constexpr int max_screen_name = 64;

bool is_screen_name(const json& value)
{
    return value.is_string() && value.get_ref<const std::string&>().size() <= max_screen_name;
}

// A file without week_start was written before it was a setting: it reads as "monday", and any value
// but "sunday" does too.
const setting_table::File& file()
{
    static const setting_table::File table{"display_setting.json",
                                           {{"appearance", "system", setting_table::is_text, true},
                                            {"screen", "", is_screen_name, true},
                                            {"week_start", nullptr, setting_table::is_anything, false}}};
    return table;
}

}  // namespace

QString appearance_key(DisplaySetting::Appearance appearance)
{
    switch (appearance) {
        case DisplaySetting::Appearance::light:
            return QStringLiteral("light");
        case DisplaySetting::Appearance::dark:
            return QStringLiteral("dark");
        case DisplaySetting::Appearance::system:
            break;
    }
    return QStringLiteral("system");
}

DisplaySetting::Appearance appearance_from_key(const QString& key)
{
    if (key == QLatin1String("light"))
        return DisplaySetting::Appearance::light;
    if (key == QLatin1String("dark"))
        return DisplaySetting::Appearance::dark;
    return DisplaySetting::Appearance::system;
}

DisplaySetting get_display_setting()
{
    const json stored = setting_table::read_or_default(file());
    DisplaySetting setting;
    const json& week_start = setting_table::value_of(file(), stored, "week_start");
    if (week_start.is_string() && week_start.get<std::string>() == "sunday")
        setting.first_weekday = Qt::Sunday;
    setting.appearance = appearance_from_key(QString::fromStdString(stored.at("appearance").get<std::string>()));
    setting.screen = QString::fromStdString(stored.at("screen").get<std::string>());
    return setting;
}

void set_display_setting(const DisplaySetting& setting)
{
    setting_table::write(file(), json{{"appearance", appearance_key(setting.appearance).toStdString()},
                                      {"screen", setting.screen.left(max_screen_name).toStdString()},
                                      {"week_start", setting.first_weekday == Qt::Sunday ? "sunday" : "monday"}});
}
