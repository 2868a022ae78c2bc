#include "city.h"

#include <QFile>
#include <stdexcept>

#include "config/city_setting.h"
#include "platform/json_value.h"
#include "widgets/message_box.h"

// The resource file lives in the static library; its registration must be pulled in by hand.
static void init_region_table_resource() { Q_INIT_RESOURCE(resources); }

namespace {

using json_value::text_of;

const QString province_placeholder = QStringLiteral("--请选择省");
const QString city_placeholder = QStringLiteral("--请选择市");
const QString county_placeholder = QStringLiteral("--请选择县/区");

nlohmann::ordered_json load_region_table()
{
    init_region_table_resource();
    QFile file(QStringLiteral(":/data/region_table.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the built-in region table is missing from the program's resources");
    const QByteArray bytes = file.readAll();
    return nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd());
}

}  // namespace

const nlohmann::ordered_json& CityWindow::city_message()
{
    static const nlohmann::ordered_json table = load_region_table();
    return table;
}

CityWindow::CityWindow(QWidget* parent) : FramelessWindow(parent)
{
    setupUi(this);
    setWindowFlag(Qt::Tool);
    setWindowTitle(QStringLiteral("Vantor的桌面工具 - 天气城市设置"));
    combo_box_province->addItem(province_placeholder);
    combo_box_city->addItem(city_placeholder);
    combo_box_county->addItem(county_placeholder);
    for (const auto& province : city_message().at("CityCode"))
        combo_box_province->addItem(text_of(province.at("provinceName")));
}

void CityWindow::slot_province_click()
{
    const QString province_name = combo_box_province->currentText();
    if (province_name.startsWith(QStringLiteral("--"))) {
        combo_box_city->clear();
        combo_box_county->clear();
        return;
    }
    for (const auto& province : city_message().at("CityCode")) {
        if (text_of(province.at("provinceName")) != province_name)
            continue;
        current_province_code = text_of(province.at("provinceCode"));
        // Clearing the city box runs the city handler with an empty text, which finds nothing; adding
        // the first city makes it current and fills the county box.
        combo_box_city->clear();
        current_city_data = province.at("cityList");
        for (const auto& city : current_city_data)
            combo_box_city->addItem(text_of(city.at("cityName")));
    }
}

void CityWindow::slot_city_click()
{
    const QString city_name = combo_box_city->currentText();
    if (city_name.startsWith(QStringLiteral("--")))
        return;
    for (const auto& city : current_city_data) {
        if (text_of(city.at("cityName")) != city_name)
            continue;
        current_city_code = text_of(city.at("cityCode"));
        combo_box_county->clear();
        for (const auto& county : city.at("countyList"))
            combo_box_county->addItem(text_of(county.at("name")));
    }
}

void CityWindow::push_button_ok_click()
{
    const QString county_name = combo_box_county->currentText();
    QString county_code;
    QString found_name;
    // Several cities can share one code (the Hainan counties under "3102"): all of them are searched,
    // and the last match wins.
    for (const auto& province : city_message().at("CityCode")) {
        if (text_of(province.at("provinceCode")) != current_province_code)
            continue;
        for (const auto& city : province.at("cityList")) {
            if (text_of(city.at("cityCode")) != current_city_code)
                continue;
            for (const auto& county : city.at("countyList")) {
                if (text_of(county.at("name")) != county_name)
                    continue;
                county_code = text_of(county.at("code"));
                found_name = text_of(county.at("name"));
            }
        }
    }
    if (county_code.isEmpty()) {
        message_box::error(this, QStringLiteral("失败"), QStringLiteral("请选择正确的省市区"));
        return;
    }

    nlohmann::ordered_json setting;
    setting["province"] = current_province_code.toStdString();
    setting["city"] = current_city_code.toStdString();
    setting["county"] = county_code.toStdString();
    setting["countyName"] = found_name.toStdString();
    try {
        set_city_setting(setting);
    } catch (const std::exception& e) {
        message_box::error(this, QStringLiteral("失败"),
                           QStringLiteral("城市设置保存失败：%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    emit city_signal(QStringLiteral("success"));
    message_box::information(this, QStringLiteral("成功"),
                             QStringLiteral("城市设置成功，会在十分钟内刷新，或重启刷新"));
}
