#pragma once
// config/personal_dates.json: the user's own dates (纪念日), in the order the list shows them.
// {"dates": [{"name": "妈妈生日", "kind": "birthday", "calendar": "lunar", "month": 3, "day": 8, "leap": false,
//             "year": 1964, "yearly": true, "remind": {"on_day": true, "days_before": [1, 7], "at": "09:00"}}]}
//   kind      "birthday" (counted as an age) or "anniversary" (counted as 第 N 年)
//   calendar  "solar" (公历) or "lunar" (农历); "leap" is for a date of a lunar leap month
//   year      the year of origin, or null (Gregorian for a solar date, lunar for a lunar one)
//   remind    on the day and/or 1, 3, 7 days before, at a time of day "HH:mm"
// Written whole and atomically, like every file in config/. The file is read by its type and size; an
// entry of another shape, or one that cannot be a date (personal_dates::problem), is dropped with one log
// line naming it and why, and the others are kept.
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "calendar/personal_dates.h"
#include "calendar/personal_reminder_timing.h"

namespace personal_dates_file {

// The most dates the file keeps; the ones after are dropped with a log line.
constexpr int max_dates = 500;

QString path();

// The stored dates; none when the file is missing or could not be used (it is then moved aside).
QList<personal_dates::PersonalDate> load();
// Rewrites the file whole. Throws Failure when it cannot be written (the previous file stays).
void save(const QList<personal_dates::PersonalDate>& dates);

// config/personal_reminders.json: which reminders of the dates were shown, and which are due again
// tomorrow: {"shown": ["<key>", ...], "snoozed": [{"key": "<key>", "at": "2026-04-25T09:00"}]}. A file that
// cannot be used is moved aside and nothing counts as shown.
QString reminder_state_path();
personal_reminders::State load_reminder_state();
void save_reminder_state(const personal_reminders::State& state);

// One entry's JSON, and back: nothing, with why in `why`, for an entry that cannot be used.
nlohmann::ordered_json entry_json(const personal_dates::PersonalDate& date);
std::optional<personal_dates::PersonalDate> entry_from_json(const nlohmann::ordered_json& value, QString* why);

}  // namespace personal_dates_file
