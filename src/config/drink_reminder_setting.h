#pragma once
// config/drink_reminder.json: whether the drinking reminder is on, its interval and hours, and whether
// it speaks on working days only.
// {"enabled": false, "minutes": 60, "from": "09:00", "to": "18:00", "workdays_only": true}
//
// A member left out takes its default. A file with a member of another type or out of range (minutes
// from 1 to 240, times as HH:mm, from before to) is moved aside as every settings file is, and the
// defaults are used.
#include <nlohmann/json.hpp>
#include <optional>

#include "calendar/reminder_timing.h"

// The stored setting, or the default one (off), which is then written.
ReminderSetting get_drink_reminder_setting();
// Rewrites the file with the setting. Throws Failure when it cannot be written (the file is unchanged).
void set_drink_reminder_setting(const ReminderSetting& setting);

// The setting as the file holds it, and back; nothing for a value the reminder cannot use.
nlohmann::ordered_json drink_reminder_json(const ReminderSetting& setting);
std::optional<ReminderSetting> drink_reminder_from_json(const nlohmann::ordered_json& value);
