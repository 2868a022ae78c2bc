#pragma once
// What the panel refreshes: the date block, the weather strip, the holiday list, and the minute tick.
#include <QList>
#include <QString>
#include <QtGlobal>

class MyPyQtForm;
struct DayRecord;
struct WeatherReading;

namespace update_info {

void update_date_and_time_model(MyPyQtForm* main_object, bool update_time);
// Fills the five slots with a reading of the county's forecast, when every day was read; returns the
// days shown, or nothing (and logs why) when the page could not be read whole.
QList<DayRecord> update_weather_info(MyPyQtForm* main_object, const WeatherReading& reading);
// The panel's weather refresh: chooses the stored county (or the default one) and requests its
// forecast page; returns at once. When the answer comes it fills the strip with update_weather_info,
// names the county in weather_position_label and keeps the forecast in config/weather_cache.json.
// When the page cannot be read, the kept forecast is shown from today on with its time in
// weather_label (and its county in the position label), or else the strip is emptied and
// weather_label says that the weather could not be read. Until the first answer, weather_label says
// that the forecast is on its way. A refresh while a request waits starts no second one (the log says
// so); an answer that comes after another county was chosen is dropped for a request of that county.
// Throws std::runtime_error for a city setting with a county but no county name.
void update_weather_for_city_setting(MyPyQtForm* main_object);
// Empties the strip: the layout's placeholder weather is never shown as a forecast.
void clear_weather_strip(MyPyQtForm* main_object);
// The holiday list: requested from the content API when it is set (returns at once; the list changes
// when the answer comes, and from the compiled-in table when it fails), else from the table at once.
// Until the first list, daily_schedule_label says that it is on its way. A refresh while a request
// waits starts no second one (the log says so).
void update_count_down_list_by_api(MyPyQtForm* main_object);
// The holiday list follows the panel's DayKinds: when one of the program's own sources changes (a year
// file came or was imported), a list that shows them is rebuilt at once. A list the service gave, or one
// whose request waits, is left to the service's answer.
void follow_day_kinds(MyPyQtForm* main_object);
void time_trigger_update(MyPyQtForm* main_object, const QString& datetime_now_str);

}  // namespace update_info
