// The weather strip: five slots filled from the county's forecast page.
#include <QLabel>
#include <iostream>
#include <stdexcept>

#include "config/city_setting.h"
#include "get_info/get_weather_info.h"
#include "module/update_info.h"
#include "module/weather_strip.h"
#include "my_pyqt_form.h"
#include "platform/busy_cursor.h"
#include "util/logger.h"

namespace {
constexpr qint64 default_county_code = 101210101;
const QString position_mark = QStringLiteral("◉ ");
}  // namespace

void update_info::update_weather_info(MyPyQtForm* main_object, qint64 city_code)
{
    QList<DayRecord> records;
    {
        BusyCursor busy;
        records = get_weather_info(city_code);
    }
    for (int i = 0; i < main_object->weather_list.size(); ++i) {
        if (i >= records.size()) {
            // This slot and the later ones keep what they showed before.
            std::cout << "Error:"
                      << "no forecast for day " << (i + 1) << " (the page gave " << records.size() << " of "
                      << main_object->weather_list.size() << " days)" << std::endl;
            return;
        }
        const DayRecord& record = records[i];
        const WeatherSlot& slot = main_object->weather_list[i];
        const QPixmap& sheet = weather_strip::is_rainy(record.weather) ? main_object->weather_blue_image
                                                                       : main_object->weather_black_image;
        // An icon name outside the table gives a null pixmap, which leaves the icon label empty rather
        // than showing the icon of an older forecast beside the new texts.
        slot.image->setPixmap(get_weather_image(record, sheet));
        slot.info->setText(weather_strip::slot_info_text(i, record.date, record.weather));
        slot.temp->setText(record.temp);
    }
    main_object->info_logger->info(QStringLiteral("天气更新完成"));
}

void update_info::update_weather_for_city_setting(MyPyQtForm* main_object)
{
    const nlohmann::ordered_json setting = get_city_setting();
    const auto county = setting.find("county");
    const bool stored = county != setting.end() && !county->is_null() && *county != "";
    if (!stored) {
        update_weather_info(main_object, default_county_code);
        main_object->weather_position_label->setText(position_mark + QStringLiteral("杭州"));
        return;
    }
    const qint64 code = weather_strip::county_code(*county);
    update_weather_info(main_object, code);
    const auto name = setting.find("countyName");
    if (name == setting.end() || !name->is_string())
        throw std::runtime_error("the city setting has a county but no county name");
    main_object->weather_position_label->setText(position_mark + QString::fromStdString(name->get<std::string>()));
}
