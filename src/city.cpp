#include "city.h"

#include <QFile>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <stdexcept>

#include "config/city_setting.h"
#include "my_pyqt/fitting_label.h"
#include "platform/json_value.h"
#include "widgets/message_box.h"

// The resource file lives in the static library; its registration must be pulled in by hand.
static void init_region_table_resource() { Q_INIT_RESOURCE(resources); }

namespace {

using json_value::text_of;

// The province and city handlers recognise a placeholder by its leading "--"; without that prefix
// it would be looked up as a name.
const QString province_placeholder = QStringLiteral("--请选择省");
const QString city_placeholder = QStringLiteral("--请选择市");
const QString county_placeholder = QStringLiteral("--请选择县/区");

nlohmann::ordered_json load_region_table()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence the helper at file scope. It has to
    // run before the open below, which finds the path only once the resource is registered.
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
    // Parsed on the first call and kept until the program ends, so references into it stay valid.
    // If loading throws, the static stays uninitialised and the next call tries again.
    static const nlohmann::ordered_json table = load_region_table();
    return table;
}

CityWindow::CityWindow(QWidget* parent) : FramelessWindow(parent)
{
    // Creates the boxes, labels and button that everything below works on, so it comes before any
    // use of them.
    setupUi(this);
    setWindowFlag(Qt::Tool);
    setWindowTitle(QStringLiteral("Vantor的桌面工具 - 天气城市设置"));
    combo_box_province->addItem(province_placeholder);
    combo_box_city->addItem(city_placeholder);
    combo_box_county->addItem(county_placeholder);
    for (const auto& province : city_message().at("CityCode"))
        combo_box_province->addItem(text_of(province.at("provinceName")));
    // Restoring comes after the province box is filled, because the stored name is selected from
    // its items. The result is not needed here: the window can be used with or without a stored
    // choice.
    fit_to_names();
    show_stored_choice();
}

// Measures every name in the table rather than the current items, because the city and county
// boxes are refilled later and their size is set only here.
void CityWindow::fit_to_names()
{
    const QList<QComboBox*> boxes = {combo_box_province, combo_box_city, combo_box_county};
    QStringList texts = {province_placeholder, city_placeholder, county_placeholder};
    for (const auto& province : city_message().at("CityCode")) {
        texts << text_of(province.at("provinceName"));
        for (const auto& city : province.at("cityList")) {
            texts << text_of(city.at("cityName"));
            for (const auto& county : city.at("countyList"))
                texts << text_of(county.at("name"));
        }
    }
    // The three boxes share one width, that of the widest text any of them can show.
    const QFontMetrics metrics(combo_box_county->font());
    int widest = 0;
    for (const QString& text : texts)
        widest = qMax(widest, metrics.horizontalAdvance(text));
    // The style adds the frame and the arrow to the size of the bare text, so the width suits the
    // style in use.
    QStyleOptionComboBox option;
    option.initFrom(combo_box_county);
    const QSize box = combo_box_county->style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(widest + 4, metrics.height()), combo_box_county);
    // The form's own size is the lower limit; boxes grow but do not shrink.
    const int box_width = qMax(combo_box_county->width(), box.width());
    const int box_height = qMax(combo_box_county->height(), box.height());
    for (QComboBox* combo : boxes) {
        const QRect g = combo->geometry();
        // The left edge stays and the vertical centre is kept, give or take a pixel. A box at y 40
        // with height 22 has its centre at 50; at height 30 it starts at 35.
        combo->setGeometry(g.x(), g.center().y() - box_height / 2, box_width, box_height);
    }
    // The labels keep their right edge, beside the boxes, and may take the margin left of them.
    for (QLabel* label : {label_11, label_12, label_13}) {
        const QRect g = label->geometry();
        // The room runs from x = 6 to the label's old right edge: a label at x 30 and 60 wide gets
        // 84, ending at 90 as before. Its 31 rows lie evenly around the label's centre.
        const QRect room(6, g.center().y() - 15, g.x() + g.width() - 6, 31);
        text_fit::apply(label,
                        text_fit::fit_text(label->text(), g, label->font(), room, Qt::AlignRight | Qt::AlignVCenter),
                        label->text());
    }
    const QRect title = label_10->geometry();
    text_fit::apply(label_10,
                    text_fit::fit_text(label_10->text(), title, label_10->font(), QRect(title.x(), 2, 110, 26),
                                       Qt::AlignLeft | Qt::AlignVCenter),
                    label_10->text());
    const int window_width = combo_box_county->x() + box_width + 16;
    if (window_width > width()) {
        // Taken before resize, which changes width(). If 340 is needed and the window has 300, the
        // line gains 40 and the button moves by 20, so a centred button stays centred.
        const int grown = window_width - width();
        resize(window_width, height());
        line->resize(line->width() + grown, line->height());
        push_button_ok->move(push_button_ok->x() + grown / 2, push_button_ok->y());
    }
}

bool CityWindow::show_stored_choice()
{
    // No county stored (no file, or the empty record the weather's first refresh writes): the county
    // the weather strip shows then, the default one.
    QString province_code = QStringLiteral("21");
    QString city_code = QStringLiteral("2101");
    QString county_code = QStringLiteral("101210101");
    try {
        const std::optional<nlohmann::ordered_json> stored = stored_city_setting();
        if (stored && stored->contains("county") && !text_of(stored->at("county")).isEmpty()) {
            county_code = text_of(stored->at("county"));
            province_code = stored->contains("province") ? text_of(stored->at("province")) : QString();
            city_code = stored->contains("city") ? text_of(stored->at("city")) : QString();
        }
    } catch (const std::exception&) {
        return false;  // nothing usable stored: the placeholders stay
    }
    if (county_code.isEmpty())
        return false;
    // Several cities can share one code (通辽 and 兴安盟): the one that lists the county is meant. A
    // county stored without its province and city (or with others) is found by its own code.
    for (const bool by_codes : {true, false}) {
        for (const auto& province : city_message().at("CityCode")) {
            if (by_codes && text_of(province.at("provinceCode")) != province_code)
                continue;
            for (const auto& city : province.at("cityList")) {
                if (by_codes && text_of(city.at("cityCode")) != city_code)
                    continue;
                for (const auto& county : city.at("countyList")) {
                    if (text_of(county.at("code")) != county_code)
                        continue;
                    // Each choice runs its box's handler, which fills the next box.
                    combo_box_province->setCurrentText(text_of(province.at("provinceName")));
                    combo_box_city->setCurrentText(text_of(city.at("cityName")));
                    combo_box_county->setCurrentText(text_of(county.at("name")));
                    return combo_box_county->currentText() == text_of(county.at("name"));
                }
            }
        }
    }
    return false;
}

void CityWindow::slot_province_click()
{
    const QString province_name = combo_box_province->currentText();
    if (province_name.startsWith(QStringLiteral("--"))) {
        // The code members keep their earlier values; emptying the county box is what takes the
        // old county name away from the OK handler.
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
        // Has to be set before the first addItem: that call runs the city handler, which searches
        // this list and would otherwise look through the previous province's cities.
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
    // Only the chosen province's cities are searched, so a city of the same name elsewhere cannot
    // match.
    for (const auto& city : current_city_data) {
        if (text_of(city.at("cityName")) != city_name)
            continue;
        // Kept for the OK handler, which searches by code and not by city name.
        current_city_code = text_of(city.at("cityCode"));
        combo_box_county->clear();
        for (const auto& county : city.at("countyList"))
            combo_box_county->addItem(text_of(county.at("name")));
    }
}

// Looks the county up by the two codes the handlers stored plus the name shown in the box.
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
    // No county matched, for example because the box still shows its placeholder. Nothing is
    // stored and the window stays open for another try.
    if (county_code.isEmpty()) {
        message_box::error(this, QStringLiteral("失败"), QStringLiteral("请选择正确的省市区"));
        return;
    }

    // show_stored_choice reads "province", "city" and "county" back under these same keys, so a
    // renamed key would make it find no stored choice.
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
    // Reached only when saving did not throw, so listeners are not told of a choice that was not
    // stored.
    emit city_signal(QStringLiteral("success"));
    message_box::information(this, QStringLiteral("成功"),
                             QStringLiteral("城市设置成功，会在十分钟内刷新，或重启刷新"));
}
