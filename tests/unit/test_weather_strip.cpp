// The weather strip's text rules: line breaking in the slots, the rain test, the stored county code.
#include <QtTest>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "module/weather_strip.h"

using nlohmann::ordered_json;

class TestWeatherStrip : public QObject {
    Q_OBJECT

private slots:
    void slot_info_text_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("weather");
        QTest::addColumn<QString>("expected");

        QTest::newRow("today never breaks") << 0 << "23日"
                                            << "小到中雨转中到大雨"
                                            << "23日 小到中雨转中到大雨";
        QTest::newRow("today, short") << 0 << "17日"
                                      << "晴"
                                      << "17日 晴";
        QTest::newRow("13 characters: 7 + 6") << 1 << "23日"
                                              << "小到中雨转中到大雨"
                                              << "23日 小到中\n雨转中到大雨";
        QTest::newRow("10 characters: 6 + 4") << 2 << "23日"
                                              << "雷阵雨转大雨"
                                              << "23日 雷阵\n雨转大雨";
        QTest::newRow("11 characters: 6 + 5") << 3 << "23日"
                                              << "小雨转中到大雨"
                                              << "23日 小雨\n转中到大雨";
        QTest::newRow("9 characters: date, weather") << 4 << "23日"
                                                     << "多云转小雨"
                                                     << "23日\n多云转小雨";
        QTest::newRow("short") << 1 << "9日"
                               << "晴"
                               << "9日\n晴";
        // One character outside the Basic Multilingual Plane is one character, though two UTF-16 units:
        // "1日 " + 6 characters is 9 characters, and a break never splits the pair.
        QTest::newRow("9 code points, 10 UTF-16 units") << 1 << "1日" << QString::fromUtf8("晴\xF0\xA0\x80\x80多云转阴")
                                                        << QString::fromUtf8("1日\n晴\xF0\xA0\x80\x80多云转阴");
        QTest::newRow("surrogate pair at the break")
            << 1 << "21日" << QString::fromUtf8("多云\xF0\xA0\x80\x80转小到中雨")
            << QString::fromUtf8("21日 多云\xF0\xA0\x80\x80\n转小到中雨");
    }

    void slot_info_text()
    {
        QFETCH(int, slot);
        QFETCH(QString, date);
        QFETCH(QString, weather);
        QFETCH(QString, expected);
        QCOMPARE(weather_strip::slot_info_text(slot, date, weather), expected);
    }

    void rain_test_data()
    {
        QTest::addColumn<QString>("weather");
        QTest::addColumn<bool>("rainy");
        QTest::newRow("小雨") << "小雨" << true;
        QTest::newRow("雷阵雨伴有冰雹") << "雷阵雨伴有冰雹" << true;
        QTest::newRow("rain later in a compound") << "多云转小到中雨" << true;
        QTest::newRow("雨夹雪") << "雨夹雪" << true;
        QTest::newRow("冻雨") << "冻雨" << true;
        QTest::newRow("晴") << "晴" << false;
        QTest::newRow("小雪") << "小雪" << false;
        QTest::newRow("霾") << "霾" << false;
        QTest::newRow("empty") << "" << false;
    }

    void rain_test()
    {
        QFETCH(QString, weather);
        QFETCH(bool, rainy);
        QCOMPARE(weather_strip::is_rainy(weather), rainy);
    }

    void county_code_data()
    {
        QTest::addColumn<QString>("stored");  // the JSON value as stored
        QTest::addColumn<qint64>("code");     // -1: not a whole number

        QTest::newRow("text") << R"("101010100")" << qint64(101010100);
        QTest::newRow("text with blanks") << R"(" 101210101 ")" << qint64(101210101);
        QTest::newRow("number") << "101280601" << qint64(101280601);
        QTest::newRow("letters") << R"("杭州")" << qint64(-1);
        QTest::newRow("digits and letters") << R"("101210101a")" << qint64(-1);
        QTest::newRow("decimal text") << R"("101210101.5")" << qint64(-1);
        QTest::newRow("fraction") << "1.5" << qint64(-1);
        QTest::newRow("true") << "true" << qint64(-1);
        QTest::newRow("list") << "[101210101]" << qint64(-1);
        QTest::newRow("beyond 64 bits") << R"("99999999999999999999")" << qint64(-1);
    }

    void county_code()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, code);
        const ordered_json value = ordered_json::parse(stored.toStdString());
        if (code >= 0) {
            QCOMPARE(weather_strip::county_code(value), code);
        } else {
            QVERIFY_EXCEPTION_THROWN(weather_strip::county_code(value), std::runtime_error);
        }
    }
};

QTEST_MAIN(TestWeatherStrip)
#include "test_weather_strip.moc"
