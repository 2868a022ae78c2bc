#include "config/display_setting.h"

#include "config/json_file.h"

using json_file::json;

namespace {

QString path() { return json_file::config_path(QStringLiteral("display_setting.json")); }

// An output name is short; a longer text is no name of a monitor.
constexpr int max_screen_name = 64;

bool has_setting_shape(const json& value)
{
    if (!value.is_object())
        return false;
    const auto appearance = value.find("appearance");
    const auto screen = value.find("screen");
    return appearance != value.end() && appearance->is_string() && screen != value.end() && screen->is_string() &&
           screen->get_ref<const std::string&>().size() <= max_screen_name;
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
    const json defaults = {{"appearance", "system"}, {"screen", ""}};
    const json stored = json_file::read_or_default(path(), defaults, has_setting_shape);
    DisplaySetting setting;
    const auto week_start = stored.find("week_start");
    if (week_start != stored.end() && week_start->is_string() && week_start->get<std::string>() == "sunday")
        setting.first_weekday = Qt::Sunday;
    setting.appearance = appearance_from_key(QString::fromStdString(stored.at("appearance").get<std::string>()));
    setting.screen = QString::fromStdString(stored.at("screen").get<std::string>());
    return setting;
}

void set_display_setting(const DisplaySetting& setting)
{
    json_file::write(path(), json{{"appearance", appearance_key(setting.appearance).toStdString()},
                                  {"screen", setting.screen.left(max_screen_name).toStdString()},
                                  {"week_start", setting.first_weekday == Qt::Sunday ? "sunday" : "monday"}});
}
