#include "config/drink_reminder_setting.h"

#include <QString>

#include "config/json_file.h"
#include "platform/json_value.h"

using json_file::json;

namespace {

QString path() { return json_file::config_path(QStringLiteral("drink_reminder.json")); }

const char* const time_form = "HH:mm";

// "09:00": two digits, a colon, two digits, a real time.
std::optional<QTime> time_of(const json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>());
    if (text.size() != 5)
        return std::nullopt;
    for (int i : {0, 1, 3, 4})
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    const QTime time = QTime::fromString(text, QLatin1String(time_form));
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

}  // namespace

nlohmann::ordered_json drink_reminder_json(const ReminderSetting& setting)
{
    return json{{"enabled", setting.enabled},
                {"minutes", setting.minutes},
                {"from", setting.from.toString(QLatin1String(time_form)).toStdString()},
                {"to", setting.to.toString(QLatin1String(time_form)).toStdString()},
                {"workdays_only", setting.workdays_only}};
}

std::optional<ReminderSetting> drink_reminder_from_json(const nlohmann::ordered_json& value)
{
    if (!value.is_object())
        return std::nullopt;
    ReminderSetting setting;
    for (const auto& member : value.items()) {
        const std::string& key = member.key();
        const json& v = member.value();
        if (key == "enabled" || key == "workdays_only") {
            if (!v.is_boolean())
                return std::nullopt;
            (key == "enabled" ? setting.enabled : setting.workdays_only) = v.get<bool>();
        } else if (key == "minutes") {
            const std::optional<int> minutes = json_value::int_number(v, false);
            if (!minutes)
                return std::nullopt;
            setting.minutes = *minutes;
        } else if (key == "from" || key == "to") {
            const std::optional<QTime> time = time_of(v);
            if (!time)
                return std::nullopt;
            (key == "from" ? setting.from : setting.to) = *time;
        }
    }
    if (!setting.usable())
        return std::nullopt;
    return setting;
}

ReminderSetting get_drink_reminder_setting()
{
    const json stored = json_file::read_or_default(path(), drink_reminder_json(ReminderSetting()), [](const json& v) {
        return drink_reminder_from_json(v).has_value();
    });
    return drink_reminder_from_json(stored).value_or(ReminderSetting());
}

void set_drink_reminder_setting(const ReminderSetting& setting)
{
    json_file::write(path(), drink_reminder_json(setting));
}
