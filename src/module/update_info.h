#pragma once
// What the panel refreshes: the date block, the weather strip, the holiday list, and the minute tick.
#include <QString>
#include <QtGlobal>

class MyPyQtForm;

namespace update_info {

void update_date_and_time_model(MyPyQtForm* main_object, bool update_time);
void update_weather_info(MyPyQtForm* main_object, qint64 city_code);
// The panel's weather refresh: chooses the stored county (or the default one), fills the strip with
// update_weather_info and names the county in weather_position_label.
void update_weather_for_city_setting(MyPyQtForm* main_object);
void update_count_down_list_by_api(MyPyQtForm* main_object);
void time_trigger_update(MyPyQtForm* main_object, const QString& datetime_now_str);

}  // namespace update_info
