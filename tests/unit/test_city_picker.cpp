// The city picker: its built-in region table, the three cascading boxes and what OK stores.
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <set>

#include "city.h"
#include "widgets/message_box.h"
#include "workdir.h"

using json = nlohmann::ordered_json;

namespace {

QString text_of(const json& value) { return QString::fromStdString(value.get<std::string>()); }

// JSON written with single quotes.
QByteArray dq(QByteArray single_quoted) { return single_quoted.replace('\'', '"'); }

const json& provinces() { return CityWindow::city_message().at("CityCode"); }

const json& province_named(const QString& name)
{
    for (const auto& province : provinces())
        if (text_of(province.at("provinceName")) == name)
            return province;
    throw std::runtime_error("no such province");
}

const json& city_named(const QString& province, const QString& name)
{
    for (const auto& city : province_named(province).at("cityList"))
        if (text_of(city.at("cityName")) == name)
            return city;
    throw std::runtime_error("no such city");
}

QStringList city_codes(const QString& province)
{
    QStringList codes;
    for (const auto& city : province_named(province).at("cityList"))
        codes << text_of(city.at("cityCode"));
    return codes;
}

// "name code" for each county of a city, in list order.
QStringList counties(const QString& province, const QString& city)
{
    QStringList rows;
    for (const auto& county : city_named(province, city).at("countyList"))
        rows << text_of(county.at("name")) + QLatin1Char(' ') + text_of(county.at("code"));
    return rows;
}

QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

struct Box {
    message_box::Kind kind;
    QString title;
    QString text;
};

}  // namespace

class TestCityPicker : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempWorkdir> workdir;
    std::unique_ptr<CityWindow> picker;
    QList<Box> boxes;

    QByteArray stored() const { return workdir->read(QStringLiteral("config/city_setting.json")); }

private slots:
    void init()
    {
        workdir = std::make_unique<TempWorkdir>();
        QDir().mkpath(QStringLiteral("config"));
        boxes.clear();
        message_box::set_recorder([this](message_box::Kind kind, const QString& title, const QString& text) {
            boxes << Box{kind, title, text};
        });
        picker = std::make_unique<CityWindow>();
    }
    void cleanup()
    {
        picker.reset();
        message_box::set_recorder({});
        workdir.reset();
    }

    // Region table

    void table_totals_and_code_forms()
    {
        int cities = 0, counties_total = 0, named_after_city = 0;
        std::set<QString> province_names, city_names;
        QRegularExpression province_code(QStringLiteral("^[0-9]{2}$"));
        for (const auto& province : provinces()) {
            const QString code = text_of(province.at("provinceCode"));
            QVERIFY2(province_code.match(code).hasMatch(), qPrintable(code));
            QVERIFY(province_names.insert(text_of(province.at("provinceName"))).second);
            QVERIFY(!province.at("cityList").empty());
            for (const auto& city : province.at("cityList")) {
                ++cities;
                const QString city_code = text_of(city.at("cityCode"));
                const QString city_name = text_of(city.at("cityName"));
                QVERIFY2(city_code.size() == 4 && city_code.startsWith(code), qPrintable(city_name));
                QVERIFY2(city_names.insert(city_name).second, qPrintable(city_name));
                QVERIFY(!city.at("countyList").empty());
                if (text_of(city.at("countyList").at(0).at("name")) == city_name)
                    ++named_after_city;
                std::set<QString> county_names;
                for (const auto& county : city.at("countyList")) {
                    ++counties_total;
                    const QString county_code = text_of(county.at("code"));
                    QVERIFY2(county_code.size() == 9 && county_code.startsWith(QStringLiteral("101")),
                             qPrintable(county_code));
                    QVERIFY(county_names.insert(text_of(county.at("name"))).second);
                }
            }
        }
        QCOMPARE(int(provinces().size()), 34);
        QCOMPARE(cities, 370);
        QCOMPARE(counties_total, 2574);
        QCOMPARE(named_after_city, 351);
    }

    void table_provinces_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cities");
        QTest::addColumn<int>("counties");
        const struct {
            const char* name;
            int cities, counties;
        } rows[] = {{"北京", 1, 15},   {"上海", 1, 12},   {"天津", 1, 13},     {"重庆", 1, 34},   {"黑龙江", 13, 84},
                    {"吉林", 9, 51},   {"辽宁", 14, 58},  {"内蒙古", 12, 125}, {"河北", 11, 150}, {"山西", 11, 112},
                    {"陕西", 11, 101}, {"山东", 17, 123}, {"新疆", 16, 104},   {"西藏", 7, 78},   {"青海", 9, 50},
                    {"甘肃", 14, 85},  {"宁夏", 5, 21},   {"河南", 18, 124},   {"江苏", 13, 78},  {"湖北", 17, 93},
                    {"浙江", 11, 80},  {"安徽", 17, 82},  {"福建", 10, 75},    {"江西", 11, 96},  {"湖南", 14, 103},
                    {"贵州", 9, 89},   {"四川", 21, 165}, {"广东", 21, 110},   {"云南", 16, 130}, {"广西", 14, 93},
                    {"海南", 20, 20},  {"香港", 1, 2},    {"澳门", 1, 3},      {"台湾", 3, 15}};
        int index = 0;
        for (const auto& row : rows) {
            const QString code = QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
            QTest::newRow(qPrintable(code))
                << index++ << code << QString::fromUtf8(row.name) << row.cities << row.counties;
        }
    }
    void table_provinces()
    {
        QFETCH(int, index);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(int, cities);
        QFETCH(int, counties);
        const json& province = provinces().at(static_cast<size_t>(index));
        QCOMPARE(text_of(province.at("provinceCode")), code);
        QCOMPARE(text_of(province.at("provinceName")), name);
        QCOMPARE(int(province.at("cityList").size()), cities);
        int total = 0;
        for (const auto& city : province.at("cityList"))
            total += int(city.at("countyList").size());
        QCOMPARE(total, counties);
    }

    void table_telling_rows()
    {
        QCOMPARE(city_codes(QStringLiteral("北京")), QStringList{"0101"});
        QCOMPARE(
            counties(QStringLiteral("北京"), QStringLiteral("北京")),
            QStringList({"北京 101010100", "海淀 101010200", "朝阳 101010300", "顺义 101010400", "怀柔 101010500",
                         "通州 101010600", "昌平 101010700", "延庆 101010800", "丰台 101010900", "石景山 101011000",
                         "大兴 101011100", "房山 101011200", "密云 101011300", "门头沟 101011400", "平谷 101011500"}));
        QCOMPARE(city_codes(QStringLiteral("上海")), QStringList{"0201"});
        QCOMPARE(counties(QStringLiteral("上海"), QStringLiteral("上海")),
                 QStringList({"上海 101020100", "闵行 101020200", "宝山 101020300", "嘉定 101020500", "南汇 101020600",
                              "金山 101020700", "青浦 101020800", "松江 101020900", "奉贤 101021000", "崇明 101021100",
                              "徐家汇 101021200", "浦东 101021300"}));
        QStringList zhejiang;
        for (const auto& city : province_named(QStringLiteral("浙江")).at("cityList"))
            zhejiang << text_of(city.at("cityName")) + QLatin1Char(' ') + text_of(city.at("cityCode"));
        QCOMPARE(zhejiang, QStringList({"杭州 2101", "湖州 2102", "嘉兴 2103", "宁波 2104", "绍兴 2105", "台州 2106",
                                        "温州 2107", "丽水 2108", "金华 2109", "衢州 2110", "舟山 2111"}));
        QCOMPARE(counties(QStringLiteral("浙江"), QStringLiteral("杭州")),
                 QStringList({"杭州 101210101", "萧山 101210102", "桐庐 101210103", "淳安 101210104", "建德 101210105",
                              "余杭 101210106", "临安 101210107", "富阳 101210108"}));
    }

    void table_departures()
    {
        const QStringList inner_mongolia = city_codes(QStringLiteral("内蒙古"));
        QCOMPARE(text_of(city_named(QStringLiteral("内蒙古"), QStringLiteral("通辽")).at("cityCode")),
                 QStringLiteral("0805"));
        QCOMPARE(text_of(city_named(QStringLiteral("内蒙古"), QStringLiteral("兴安盟")).at("cityCode")),
                 QStringLiteral("0805"));
        QCOMPARE(inner_mongolia.mid(inner_mongolia.indexOf(QStringLiteral("0805"))),
                 QStringList({"0805", "0805", "0806", "0807", "0808", "0809", "0810", "0812"}));
        QCOMPARE(text_of(provinces().at(7).at("cityList").back().at("cityName")), QStringLiteral("阿拉善盟"));
        QCOMPARE(counties(QStringLiteral("内蒙古"), QStringLiteral("通辽")).last(),
                 QStringLiteral("霍林郭勒 101081108"));
        const QStringList xing_an = counties(QStringLiteral("内蒙古"), QStringLiteral("兴安盟"));
        QCOMPARE(xing_an.first(), QStringLiteral("高力板 101080510"));
        for (const QString& row : xing_an.mid(1))
            QVERIFY2(row.section(QLatin1Char(' '), 1).startsWith(QStringLiteral("1010811")), qPrintable(row));

        QCOMPARE(city_codes(QStringLiteral("湖南")).mid(11), QStringList({"2512", "2514", "2515"}));
        QCOMPARE(city_codes(QStringLiteral("台湾")), QStringList({"3401", "3402", "3404"}));
        QCOMPARE(counties(QStringLiteral("湖北"), QStringLiteral("荆州")).last(), QStringLiteral("沙市 101201406"));

        const json& hainan = province_named(QStringLiteral("海南")).at("cityList");
        QCOMPARE(text_of(hainan.at(0).at("cityName")), QStringLiteral("海口"));
        QCOMPARE(text_of(hainan.at(0).at("cityCode")), QStringLiteral("3101"));
        QStringList shared;
        for (size_t i = 1; i < hainan.size(); ++i) {
            QCOMPARE(text_of(hainan.at(i).at("cityCode")), QStringLiteral("3102"));
            QCOMPARE(int(hainan.at(i).at("countyList").size()), 1);
            QCOMPARE(text_of(hainan.at(i).at("countyList").at(0).at("name")), text_of(hainan.at(i).at("cityName")));
            shared << text_of(hainan.at(i).at("cityName"));
        }
        QCOMPARE(shared, QStringList({"三亚", "东方", "临高", "澄迈", "儋州", "昌江", "白沙", "琼中", "定安", "屯昌",
                                      "琼海", "文昌", "保亭", "万宁", "陵水", "西沙", "南沙", "乐东", "五指山"}));
    }

    // Picker

    // With nothing stored the picker opens on the county the weather strip shows then (杭州), the
    // placeholders first in their boxes.
    void starts_at_the_weathers_county()
    {
        QCOMPARE(picker->windowTitle(), QStringLiteral("Vantor的桌面工具 - 天气城市设置"));
        QVERIFY(picker->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(picker->combo_box_province->currentText(), QStringLiteral("浙江"));
        QCOMPARE(picker->combo_box_province->itemText(0), QStringLiteral("--请选择省"));
        QCOMPARE(picker->combo_box_province->count(), 35);
        QCOMPARE(picker->combo_box_province->itemText(34), QStringLiteral("台湾"));
        QCOMPARE(picker->combo_box_city->currentText(), QStringLiteral("杭州"));
        QCOMPARE(picker->combo_box_county->currentText(), QStringLiteral("杭州"));
        QCOMPARE(picker->current_province_code, QStringLiteral("21"));
        QCOMPARE(picker->current_city_code, QStringLiteral("2101"));
    }

    // A picker opened after a save shows the saved choice (a county stored without its province and
    // city is found by its code); one that cannot be found in the table leaves the placeholders.
    void opens_on_the_stored_choice_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("shown");  // province, city, county
        QTest::newRow("余姚") << dq("{'province': '21', 'city': '2104', 'county': '101210404', 'countyName': '余姚'}")
                              << QStringList{"浙江", "宁波", "余姚"};
        // 通辽 and 兴安盟 share the code 0805: the county tells which.
        QTest::newRow("乌兰浩特, under a shared city code")
            << dq("{'province': '08', 'city': '0805', 'county': '101081101', 'countyName': '乌兰浩特'}")
            << QStringList{"内蒙古", "兴安盟", "乌兰浩特"};
        QTest::newRow("nothing stored: the weather's county") << QByteArray() << QStringList{"浙江", "杭州", "杭州"};
        // The empty record the weather strip's first refresh writes.
        QTest::newRow("an empty record: the weather's county")
            << dq("{'province': '', 'city': '', 'county': '', 'countyName': ''}")
            << QStringList{"浙江", "杭州", "杭州"};
        QTest::newRow("a county stored alone")
            << dq("{'county': '101210404', 'countyName': '余姚'}") << QStringList{"浙江", "宁波", "余姚"};
        QTest::newRow("a county not in the table")
            << dq("{'province': '21', 'city': '2104', 'county': '101999999', 'countyName': '某地'}")
            << QStringList{"--请选择省", "--请选择市", "--请选择县/区"};
    }
    void opens_on_the_stored_choice()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, shown);
        if (!file.isEmpty())
            workdir->write(QStringLiteral("config/city_setting.json"), file);
        picker = std::make_unique<CityWindow>();
        QCOMPARE((QStringList{picker->combo_box_province->currentText(), picker->combo_box_city->currentText(),
                              picker->combo_box_county->currentText()}),
                 shown);
        // OK at once stores the same choice again.
        if (file.contains("\"province\"") && file.contains("\"county\": \"1") &&
            !shown.first().startsWith(QLatin1String("--"))) {
            picker->push_button_ok->click();
            QCOMPARE(stored(),
                     file.replace("余姚", "\\u4f59\\u59da").replace("乌兰浩特", "\\u4e4c\\u5170\\u6d69\\u7279"));
        }
    }

    void choosing_zhejiang_stores_hangzhou()
    {
        QSignalSpy saved(picker.get(), &CityWindow::city_signal);
        picker->combo_box_province->setCurrentText(QStringLiteral("浙江"));
        QCOMPARE(picker->combo_box_city->count(), 11);
        QCOMPARE(picker->combo_box_city->currentText(), QStringLiteral("杭州"));
        QCOMPARE(picker->combo_box_county->count(), 8);
        QCOMPARE(picker->combo_box_county->currentText(), QStringLiteral("杭州"));

        picker->push_button_ok->click();
        QCOMPARE(
            stored(),
            QByteArray(R"({"province": "21", "city": "2101", "county": "101210101", "countyName": "\u676d\u5dde"})"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), QStringLiteral("success"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, message_box::Kind::information);
        QCOMPARE(boxes[0].title, QStringLiteral("成功"));
        QCOMPARE(boxes[0].text, QStringLiteral("城市设置成功，会在十分钟内刷新，或重启刷新"));
    }

    void changing_province_reloads_the_cascade()
    {
        picker->combo_box_province->setCurrentText(QStringLiteral("浙江"));
        picker->combo_box_city->setCurrentText(QStringLiteral("宁波"));
        QCOMPARE(picker->current_city_code, QStringLiteral("2104"));
        QCOMPARE(picker->combo_box_county->currentText(), QStringLiteral("宁波"));
        picker->combo_box_county->setCurrentIndex(2);
        const QString ningbo_county = picker->combo_box_county->currentText();

        picker->combo_box_province->setCurrentText(QStringLiteral("江苏"));
        QCOMPARE(picker->current_province_code, QStringLiteral("19"));
        QCOMPARE(picker->combo_box_city->currentIndex(), 0);
        const QString first_city = text_of(province_named(QStringLiteral("江苏")).at("cityList").at(0).at("cityName"));
        QCOMPARE(picker->combo_box_city->currentText(), first_city);
        QCOMPARE(items(picker->combo_box_county).size(), counties(QStringLiteral("江苏"), first_city).size());
        QVERIFY(!items(picker->combo_box_county).contains(ningbo_county));

        picker->push_button_ok->click();
        const json setting = json::parse(stored().toStdString());
        QCOMPARE(text_of(setting.at("province")), QStringLiteral("19"));
        QCOMPARE(text_of(setting.at("city")), QStringLiteral("1901"));
        QCOMPARE(text_of(setting.at("county")), counties(QStringLiteral("江苏"), first_city).at(0).section(' ', 1));
    }

    void shared_city_codes_store_the_chosen_county_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<int>("county_index");
        QTest::addColumn<QString>("city_code");
        QTest::newRow("兴安盟 shares 0805 with 通辽") << "内蒙古"
                                                      << "兴安盟" << 2 << "0805";
        QTest::newRow("通辽 itself") << "内蒙古"
                                     << "通辽" << 0 << "0805";
        QTest::newRow("三亚 under 3102") << "海南"
                                         << "三亚" << 0 << "3102";
        QTest::newRow("五指山 under 3102, last of the group") << "海南"
                                                              << "五指山" << 0 << "3102";
        QTest::newRow("海口 keeps 3101") << "海南"
                                         << "海口" << 0 << "3101";
    }
    void shared_city_codes_store_the_chosen_county()
    {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(int, county_index);
        QFETCH(QString, city_code);
        picker->combo_box_province->setCurrentText(province);
        picker->combo_box_city->setCurrentText(city);
        QCOMPARE(picker->combo_box_city->currentText(), city);
        picker->combo_box_county->setCurrentIndex(county_index);
        const QStringList expected = counties(province, city).at(county_index).split(QLatin1Char(' '));

        picker->push_button_ok->click();
        const json setting = json::parse(stored().toStdString());
        QCOMPARE(text_of(setting.at("city")), city_code);
        QCOMPARE(text_of(setting.at("county")), expected.at(1));
        QCOMPARE(text_of(setting.at("countyName")), expected.at(0));
    }

    void nothing_chosen_shows_the_error_box_data()
    {
        QTest::addColumn<QString>("province");  // chosen first, then the placeholder; "" for the one opened on
        QTest::newRow("placeholder chosen at once") << QString();
        QTest::newRow("placeholder after a choice") << QStringLiteral("浙江");
    }
    void nothing_chosen_shows_the_error_box()
    {
        QFETCH(QString, province);
        QSignalSpy saved(picker.get(), &CityWindow::city_signal);
        if (!province.isEmpty())
            picker->combo_box_province->setCurrentText(province);
        picker->combo_box_province->setCurrentIndex(0);
        {
            QCOMPARE(picker->combo_box_city->count(), 0);
            QCOMPARE(picker->combo_box_county->count(), 0);
            QCOMPARE(picker->current_province_code, QStringLiteral("21"));  // remembered codes stay
        }
        picker->push_button_ok->click();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, message_box::Kind::error);
        QCOMPARE(boxes[0].title, QStringLiteral("失败"));
        QCOMPARE(boxes[0].text, QStringLiteral("请选择正确的省市区"));
        QVERIFY(!QFile::exists(QStringLiteral("config/city_setting.json")));
        QCOMPARE(saved.size(), 0);
    }

    void unwritable_setting_is_reported_not_claimed()
    {
        QDir(QStringLiteral("config")).removeRecursively();
        workdir->write(QStringLiteral("config"), "a file where the folder should be");
        QSignalSpy saved(picker.get(), &CityWindow::city_signal);
        picker->combo_box_province->setCurrentText(QStringLiteral("浙江"));
        picker->push_button_ok->click();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, message_box::Kind::error);
        QCOMPARE(boxes[0].title, QStringLiteral("失败"));
        QVERIFY2(boxes[0].text.startsWith(QStringLiteral("城市设置保存失败")), qPrintable(boxes[0].text));
        QCOMPARE(saved.size(), 0);
    }
};

QTEST_MAIN(TestCityPicker)
#include "test_city_picker.moc"
