#include "config/drink_reminder_setting.h"

#include <QString>

#include "config/setting_table.h"
#include "platform/json_value.h"

using setting_table::json;

namespace {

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

bool is_time(const json& value) { return time_of(value).has_value(); }
bool is_minutes(const json& value) { return json_value::int_number(value, false).has_value(); }

const setting_table::File& file();

// The members (each of which passed its check), a missing one as its default.
ReminderSetting setting_of(const json& object)
{
    ReminderSetting setting;
    setting.enabled = setting_table::value_of(file(), object, "enabled").get<bool>();
    setting.minutes = *json_value::int_number(setting_table::value_of(file(), object, "minutes"), false);
    setting.from = *time_of(setting_table::value_of(file(), object, "from"));
    setting.to = *time_of(setting_table::value_of(file(), object, "to"));
    setting.workdays_only = setting_table::value_of(file(), object, "workdays_only").get<bool>();
    return setting;
}

bool usable_together(const json& object) { return setting_of(object).usable(); }

// Its defaults are ReminderSetting's own.
const setting_table::File& file()
{
    using setting_table::is_boolean;
    static const setting_table::File table{"drink_reminder.json",
                                           {{"enabled", false, is_boolean, false},
                                            {"minutes", 60, is_minutes, false},
                                            {"from", "09:00", is_time, false},
                                            {"to", "18:00", is_time, false},
                                            {"workdays_only", true, is_boolean, false}},
                                           usable_together};
    return table;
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
    if (!setting_table::has_shape(file(), value))
        return std::nullopt;
    return setting_of(value);
}

ReminderSetting get_drink_reminder_setting()
{
    return drink_reminder_from_json(setting_table::read_or_default(file())).value_or(ReminderSetting());
}

void set_drink_reminder_setting(const ReminderSetting& setting)
{
    setting_table::write(file(), drink_reminder_json(setting));
}
