// The weather strip: five slots filled from the county's forecast page, or from the last forecast
// read whole (marked with its time) while the page cannot be read. The strip never shows the layout's
// placeholder weather, nor an old forecast's days as if they were new. The page is fetched alongside
// the event loop, and read, with the icon sheets decoded, on a worker thread; the strip changes when
// that is done.
#include <QLabel>
#include <optional>
#include <stdexcept>

#include "config/city_setting.h"
#include "config/weather_cache.h"
#include "get_info/get_weather_info.h"
#include "module/panel_look.h"
#include "module/update_info.h"
#include "module/weather_strip.h"
#include "my_pyqt_form.h"
#include "platform/app_folders.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/json_value.h"
#include "platform/picture.h"
#include "util/logger.h"
#include "util/shown_line.h"
#include "util/worker_answer.h"

namespace {

constexpr qint64 default_county_code = 101210101;
const QString default_county_name = QStringLiteral("杭州");
const QString position_mark = QStringLiteral("◉ ");
const QString time_form = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// A day's texts on the page are short ("16日（今天）", "雷阵雨转中到大雨", "12/5℃"); longer ones are cut.
constexpr int max_date_chars = 10;
constexpr int max_weather_chars = 12;
constexpr int max_temp_chars = 10;
const QString weather_loading_text = QStringLiteral("正在获取天气…");

// The two icon sheets, decoded while the strip is filled and dropped again afterwards: the few 80 x 80
// icons shown are all that is kept.
struct IconSheets {
    QImage black;
    QImage blue;
    const QImage& sheet(bool rainy) const { return rainy ? blue : black; }
};

// The sheets as the program keeps them, read on any thread.
IconSheets read_icon_sheets(const QString& black_path, const QString& blue_path)
{
    return {picture::read_own(black_path, "png"), picture::read_own(blue_path, "png")};
}

IconSheets icon_sheets()
{
    return read_icon_sheets(app_folders::data_file(QStringLiteral("img/weather/black80.png")),
                            app_folders::data_file(QStringLiteral("img/weather/blue80.png")));
}

void show_day(MyPyQtForm* m, const IconSheets& sheets, int i, const DayRecord& record)
{
    const WeatherSlot& slot = m->weather_list[i];
    const bool rainy = weather_strip::is_rainy(record.weather);
    const QImage& sheet = sheets.sheet(rainy);
    // An icon name outside the table gives a null pixmap, which leaves the icon label empty rather
    // than showing the icon of an older forecast beside the new texts.
    panel_look::set_weather_icon(slot.image, QPixmap::fromImage(get_weather_image(record, sheet)), rainy);
    // The page's texts, each on one line of the slot's sense, whatever the page holds.
    slot.info->setText(weather_strip::slot_info_text(i, shown_line::cut(record.date, max_date_chars),
                                                     shown_line::cut(record.weather, max_weather_chars)));
    slot.temp->setText(shown_line::cut(record.temp, max_temp_chars));
}

void clear_day(const WeatherSlot& slot)
{
    panel_look::set_weather_icon(slot.image, QPixmap(), false);
    slot.info->clear();
    slot.temp->clear();
}

nlohmann::ordered_json cache_of(qint64 county, const QString& name, const QList<DayRecord>& days)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const DayRecord& day : days)
        list.push_back({{"date", day.date.toStdString()},
                        {"weather", day.weather.toStdString()},
                        {"temp", day.temp.toStdString()},
                        {"image", day.image.toStdString()}});
    return {{"county", std::to_string(county)},
            {"countyName", name.toStdString()},
            {"time", clock_source::now().toString(time_form).toStdString()},
            {"days", list}};
}

QString text(const nlohmann::ordered_json& object, const char* key) { return json_value::text_of(object.at(key)); }

// Shows the stored forecast from today on, marked with the time it was read, when it still has a day
// for today; otherwise empties the strip and says that the weather could not be read.
void show_stored_forecast(MyPyQtForm* m, const QString& chosen_county_name, const IconSheets& sheets)
{
    const QDate today = clock_source::now().date();
    std::optional<nlohmann::ordered_json> cache;
    try {
        cache = get_weather_cache();
    } catch (const std::exception& e) {
        m->info_logger->error(QString::fromUtf8(e.what()));
    }
    if (cache) {
        const QDateTime read_at = QDateTime::fromString(text(*cache, "time"), time_form);
        const nlohmann::ordered_json& days = cache->at("days");
        const qint64 first = read_at.isValid() ? read_at.date().daysTo(today) : -1;
        if (first >= 0 && first < qint64(days.size())) {
            for (int i = 0; i < m->weather_list.size(); ++i) {
                const size_t k = size_t(first) + size_t(i);
                if (k < days.size())
                    show_day(m, sheets, i,
                             DayRecord{text(days[k], "date"), text(days[k], "weather"), text(days[k], "temp"),
                                       text(days[k], "image")});
                else
                    clear_day(m->weather_list[i]);
            }
            // The label names the county whose forecast is on screen, which may not be the one chosen.
            m->weather_position_label->setText(position_mark + text(*cache, "countyName"));
            m->weather_label->setText(read_at.toString(QStringLiteral("M月d日 HH:mm 的预报")));
            return;
        }
    }
    for (const WeatherSlot& slot : m->weather_list)
        clear_day(slot);
    m->weather_position_label->setText(position_mark + chosen_county_name);
    m->weather_label->setText(QStringLiteral("天气获取失败"));
}

// Fills the strip with a whole forecast, from sheets decoded already; see update_info::update_weather_info.
QList<DayRecord> fill_strip(MyPyQtForm* main_object, const WeatherReading& reading, const IconSheets& sheets)
{
    if (reading.days.size() < main_object->weather_list.size()) {
        // A forecast with days missing is not shown in part beside older days: the caller shows the
        // last whole one instead.
        const QString cause = reading.error.isEmpty() ? QStringLiteral("the page gave %1 of %2 days")
                                                            .arg(reading.days.size())
                                                            .arg(main_object->weather_list.size())
                                                      : reading.error;
        console::out(QStringLiteral("Error:") + cause);
        main_object->info_logger->error(QStringLiteral("获取天气失败,错误信息:%1").arg(cause));
        return {};
    }
    for (int i = 0; i < main_object->weather_list.size(); ++i)
        show_day(main_object, sheets, i, reading.days[i]);
    main_object->info_logger->info(QStringLiteral("天气更新完成"));
    return reading.days;
}

}  // namespace

QList<DayRecord> update_info::update_weather_info(MyPyQtForm* main_object, const WeatherReading& reading)
{
    return fill_strip(main_object, reading,
                      reading.days.size() < main_object->weather_list.size() ? IconSheets() : icon_sheets());
}

void update_info::clear_weather_strip(MyPyQtForm* main_object)
{
    for (const WeatherSlot& slot : main_object->weather_list)
        clear_day(slot);
    main_object->weather_position_label->clear();
    main_object->weather_label->clear();
}

namespace {

// The county the city setting names, or the default one, with its name.
struct ChosenCounty {
    qint64 code = default_county_code;
    QString name = default_county_name;
};

ChosenCounty chosen_county()
{
    // The stored record is read whole before anything is fetched: a record that names a county without
    // its name is moved aside by the reader, and the default county shown.
    const nlohmann::ordered_json setting = get_city_setting();
    const auto county = setting.find("county");
    if (county == setting.end() || county->is_null() || *county == "")
        return {};
    const auto stored_name = setting.find("countyName");
    if (stored_name == setting.end() || !stored_name->is_string())
        throw std::runtime_error("the city setting has a county but no county name");
    return {weather_strip::county_code(*county), json_value::text_of(*stored_name)};
}

void show_reading(MyPyQtForm* m, const ChosenCounty& county, const WeatherReading& reading, const IconSheets& sheets)
{
    const QList<DayRecord> days = fill_strip(m, reading, sheets);
    if (days.isEmpty()) {
        show_stored_forecast(m, county.name, sheets);
        return;
    }
    m->weather_position_label->setText(position_mark + county.name);
    m->weather_label->clear();
    try {
        set_weather_cache(cache_of(county.code, county.name, days));
    } catch (const std::exception& e) {
        m->info_logger->error(QString::fromUtf8(e.what()));
    }
}

}  // namespace

void update_info::update_weather_for_city_setting(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    const ChosenCounty county = chosen_county();
    if (m->weather_request) {
        m->info_logger->info(QStringLiteral("上一次天气刷新仍在等待回答, 本次不再重复请求"));
        return;
    }
    QString url;
    try {
        url = weather_page_url(county.code);
    } catch (const std::exception& e) {
        show_reading(m, county, WeatherReading{{}, QString::fromUtf8(e.what())}, icon_sheets());
        return;
    }
    // Until the first forecast comes, the strip says that it is on its way.
    if (m->weather_list.first().temp->text().isEmpty() && m->weather_label->text().isEmpty())
        m->weather_label->setText(weather_loading_text);
    m->weather_request =
        m->services.start(weather_page_request(url), m, [m, county](const http_client::Result& result) {
            m->weather_request = nullptr;
            const int hour = clock_source::now().time().hour();
            const int days = m->weather_list.size();
            const QString black = app_folders::data_file(QStringLiteral("img/weather/black80.png"));
            const QString blue = app_folders::data_file(QStringLiteral("img/weather/blue80.png"));
            // The page is read and the sheets decoded on a worker thread.
            worker_answer::prepare(
                m,
                [page = result, hour, days, black, blue] {
                    std::pair<WeatherReading, IconSheets> prepared{{}, read_icon_sheets(black, blue)};
                    try {
                        prepared.first = read_weather(page, hour, days);
                    } catch (const std::exception& e) {
                        prepared.first.error = QString::fromUtf8(e.what());
                    }
                    return prepared;
                },
                [m, county](const std::pair<WeatherReading, IconSheets>& prepared) {
                    // A county chosen in the picker meanwhile wins: this answer is for one no longer wanted.
                    try {
                        if (chosen_county().code != county.code) {
                            m->info_logger->info(
                                QStringLiteral("天气回答到达前已选择了另一个县, 改为获取所选县的天气"));
                            update_weather_for_city_setting(m);
                            return;
                        }
                    } catch (const std::exception& e) {
                        m->info_logger->error(QString::fromUtf8(e.what()));
                    }
                    show_reading(m, county, prepared.first, prepared.second);
                });
        });
}
