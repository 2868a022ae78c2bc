// The forecast page reader, its network path and the icon sheet lookup.
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QtTest>
#include <cstdio>
#include <stdexcept>

#include "fetched.h"
#include "get_info/get_weather_info.h"
#include "loopback_http_server.h"
#include "output_capture.h"
#include "platform/clock.h"
#include "workdir.h"

Q_DECLARE_METATYPE(LoopbackResponse)

namespace {

QByteArray read_fixture(const QString& name)
{
    QFile f(fixture_path(QStringLiteral("weather/") + name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("missing fixture " + name).toStdString());
    return f.readAll();
}

// The county's forecast as the strip asks for it: the page's request started alongside the event loop, its
// outcome read by get_weather_info.
QList<DayRecord> county_forecast(qint64 county, int days = 5)
{
    return get_weather_info(fetched([county] { return weather_page_request(weather_page_url(county)); }), days);
}

QStringList as_lines(const QList<DayRecord>& records)
{
    QStringList lines;
    for (const DayRecord& r : records)
        lines << QStringList{r.date, r.weather, r.temp, r.image}.join(QLatin1Char('\t'));
    return lines;
}

// A forecast page whose list holds the given <li> items.
QByteArray page_with(const QStringList& items)
{
    return (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\" /></head><body>"
                           "<div id=\"7d\" class=\"c7d\"><ul class=\"t clearfix\">") +
            items.join(QString()) + QStringLiteral("</ul></div></body></html>"))
        .toUtf8();
}

QString item(const QString& heading, const QStringList& icon_classes, const QString& weather, const QString& tem)
{
    QString icons;
    for (const QString& c : icon_classes)
        icons += QStringLiteral("<big class=\"%1\"></big>\n").arg(c);
    return QStringLiteral(
               "<li class=\"sky\">\n<h1>%1</h1>\n%2<p title=\"%3\" class=\"wea\">%3</p>\n"
               "<p class=\"tem\">\n%4\n</p>\n</li>\n")
        .arg(heading, icons, weather, tem);
}

const QString good_day = item(QStringLiteral("9日（今天）"), {QStringLiteral("png40 d01"), QStringLiteral("png40 n01")},
                              QStringLiteral("多云"), QStringLiteral("<span>20</span>/<i>12℃</i>"));

const QStringList real_page_before_17 = {
    QStringLiteral("17日\t晴\t2~13℃\td00"), QStringLiteral("18日\t多云\t1~16℃\td01"),
    QStringLiteral("19日\t多云转晴\t2~11℃\td01"), QStringLiteral("20日\t晴\t0~13℃\td00"),
    QStringLiteral("21日\t晴转多云\t2~13℃\td00")};

// A sheet whose every 80 x 80 cell is filled with a colour that names the cell.
QColor cell_colour(int column, int row) { return QColor(10 + 20 * column, 10 + 30 * row, 200); }
QPixmap numbered_sheet()
{
    QImage sheet(960, 640, QImage::Format_ARGB32);
    QPainter p(&sheet);
    for (int column = 0; column < 12; ++column)
        for (int row = 0; row < 8; ++row)
            p.fillRect(column * 80, row * 80, 80, 80, cell_colour(column, row));
    p.end();
    return QPixmap::fromImage(sheet);
}

QImage sheet_cell(const QImage& sheet, int x, int y) { return sheet.copy(x, y, 80, 80); }

int opaque_pixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 128;
    return n;
}

}  // namespace

class TestWeatherReader : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        clock_source::set_for_tests({});
        qunsetenv("VANTOR_WEATHER_PAGE_BASE");
    }

    // Whole pages: the saved real page and small ones that show one rule each.
    void read_page_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("error");  // what the one "Error:" line must name; empty: no such line

        QTest::newRow("real page at 16h: day icons")
            << "weather_101070101_2020-03-17.shtml" << 16 << 5 << real_page_before_17 << QString();
        QTest::newRow("real page at 17h: night icons")
            << "weather_101070101_2020-03-17.shtml" << 17 << 5
            << QStringList{QStringLiteral("17日\t晴\t2~13℃\tn00"), QStringLiteral("18日\t多云\t1~16℃\tn01"),
                           QStringLiteral("19日\t多云转晴\t2~11℃\tn00"), QStringLiteral("20日\t晴\t0~13℃\tn00"),
                           QStringLiteral("21日\t晴转多云\t2~13℃\tn01")}
            << QString();
        QTest::newRow("real page, more days than items")
            << "weather_101070101_2020-03-17.shtml" << 0 << 8
            << (real_page_before_17 +
                QStringList{QStringLiteral("22日\t晴\t3~14℃\td00"), QStringLiteral("23日\t晴\t4~16℃\td00")})
            << "day 8";

        const QStringList three_days_day = {QStringLiteral("23日\t小雨转中雨\t22~30℃\td07"),
                                            QStringLiteral("24日\t多云转阴\t18℃\td01"),
                                            QStringLiteral("25日\t霾\t15℃\td53")};
        QTest::newRow("fewer items than days") << "three_days.html" << 16 << 5 << three_days_day << "day 4";
        QTest::newRow("fewer items than days at 17h")
            << "three_days.html" << 17 << 5
            << QStringList{QStringLiteral("23日\t小雨转中雨\t22~30℃\tn08"), QStringLiteral("24日\t多云转阴\t18℃\tn02"),
                           QStringLiteral("25日\t霾\t15℃\tn301")}
            << "day 4";
        QTest::newRow("days within the items")
            << "three_days.html" << 8 << 2 << QStringList(three_days_day.mid(0, 2)) << QString();
        QTest::newRow("zero days") << "three_days.html" << 8 << 0 << QStringList() << QString();

        QTest::newRow("one icon element, daytime")
            << "one_icon.html" << 10 << 5 << QStringList{QStringLiteral("1日\t阴\t3~9℃\td02")} << "day 2";
        QTest::newRow("one icon element, evening")
            << "one_icon.html" << 20 << 5 << QStringList{QStringLiteral("1日\t阴\t3~9℃\tn02")} << "day 2";

        QTest::newRow("no forecast list") << "not_forecast.html" << 10 << 5 << QStringList() << "forecast list";
        QTest::newRow("no forecast list, zero days")
            << "not_forecast.html" << 10 << 0 << QStringList() << "forecast list";

        QTest::newRow("page declares gb2312")
            << "gb2312_page.html" << 9 << 1 << QStringList{QStringLiteral("5日\t晴转多云\t3~12℃\td00")} << QString();
    }

    void read_page()
    {
        QFETCH(QString, fixture);
        QFETCH(int, hour);
        QFETCH(int, days);
        QFETCH(QStringList, expected);
        QFETCH(QString, error);

        const QByteArray body = read_fixture(fixture);
        OutputCapture out;
        const QList<DayRecord> records = read_weather_page(body, hour, days);
        const QStringList printed = out.lines();

        QCOMPARE(as_lines(records), expected);
        if (error.isEmpty()) {
            QCOMPARE(printed, QStringList());
        } else {
            QCOMPARE(printed.size(), 1);
            QVERIFY2(printed[0].startsWith(QStringLiteral("Error:")) && printed[0].contains(error),
                     qPrintable(printed[0]));
        }
    }

    void empty_or_garbage_body_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::newRow("json") << QByteArray("{\"error\": \"rate limited\"}");
    }

    void empty_or_garbage_body()
    {
        QFETCH(QByteArray, body);
        OutputCapture out;
        QVERIFY(read_weather_page(body, 10, 5).isEmpty());
        const QStringList printed = out.lines();
        QCOMPARE(printed.size(), 1);
        QVERIFY(printed[0].startsWith(QStringLiteral("Error:")));
    }

    // The icon classes of the second day decide; the first day is always good.
    void icon_class_rule_data()
    {
        QTest::addColumn<QString>("first_class");
        QTest::addColumn<QString>("second_class");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("image");  // empty: the day fails

        QTest::newRow("16h takes the first icon") << "png40 d07"
                                                  << "png40 n08" << 16 << "d07";
        QTest::newRow("17h takes the second icon") << "png40 d07"
                                                   << "png40 n08" << 17 << "n08";
        QTest::newRow("midnight is daytime for icons") << "png40 d07"
                                                       << "png40 n08" << 0 << "d07";
        QTest::newRow("23h") << "png40 d07"
                             << "png40 n08" << 23 << "n08";
        QTest::newRow("any first word") << "jpg80 d301"
                                        << "big n302" << 10 << "d301";
        QTest::newRow("third word ignored") << "png40 d14 on"
                                            << "png40 n14" << 10 << "d14";
        QTest::newRow("one-word day class fails in daytime") << "d00"
                                                             << "png40 n00" << 10 << QString();
        QTest::newRow("one-word day class unread after 17h") << "d00"
                                                             << "png40 n00" << 18 << "n00";
        QTest::newRow("one-word night class fails also in daytime") << "png40 d00"
                                                                    << "n00" << 10 << QString();
    }

    void icon_class_rule()
    {
        QFETCH(QString, first_class);
        QFETCH(QString, second_class);
        QFETCH(int, hour);
        QFETCH(QString, image);

        const QByteArray page = page_with({good_day, item(QStringLiteral("10日"), {first_class, second_class},
                                                          QStringLiteral("小雪"), QStringLiteral("<i>-2℃</i>"))});
        OutputCapture out;
        const QList<DayRecord> records = read_weather_page(page, hour, 2);
        const QStringList printed = out.lines();
        if (image.isEmpty()) {
            // The failing day is dropped whole; the day before it stays.
            QCOMPARE(records.size(), 1);
            QCOMPARE(records[0].date, QStringLiteral("9日"));
            QCOMPARE(printed.size(), 1);
            QVERIFY2(printed[0].startsWith(QStringLiteral("Error:")) && printed[0].contains(QStringLiteral("day 2")),
                     qPrintable(printed[0]));
        } else {
            QCOMPARE(records.size(), 2);
            QCOMPARE(records[1].image, image);
            QCOMPARE(printed, QStringList());
        }
    }

    void heading_rule_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("date");
        QTest::newRow("cut before the parenthesis") << "17日（今天）"
                                                    << "17日";
        QTest::newRow("no parenthesis") << "17日"
                                        << "17日";
        QTest::newRow("first parenthesis only") << "3日（周一）（补班）"
                                                << "3日";
        QTest::newRow("ascii parenthesis kept") << "3日(周一)"
                                                << "3日(周一)";
    }

    void heading_rule()
    {
        QFETCH(QString, heading);
        QFETCH(QString, date);
        const QByteArray page = page_with({item(heading, {QStringLiteral("png40 d00"), QStringLiteral("png40 n00")},
                                                QStringLiteral("晴"), QStringLiteral("<i>5℃</i>"))});
        OutputCapture out;
        const QList<DayRecord> records = read_weather_page(page, 10, 1);
        QCOMPARE(out.lines(), QStringList());
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].date, date);
    }

    // get_weather_tem on day 2, and what the reader makes of that day.
    void temperature_rule_data()
    {
        QTest::addColumn<QString>("tem");
        QTest::addColumn<QString>("tem_text");  // get_weather_tem's result; empty: it throws
        QTest::addColumn<QString>("temp");      // the day record's temp

        QTest::newRow("low and high") << "<span>30</span>/<i>22℃</i>"
                                      << "22~30"
                                      << "22~30℃";
        QTest::newRow("high with its own sign") << "<span>30℃</span>/<i>22℃</i>"
                                                << "22~30℃"
                                                << "22~30℃";
        QTest::newRow("low without sign, high") << "<span>30</span>/<i>22</i>"
                                                << "22~30"
                                                << "22~30℃";
        QTest::newRow("below zero") << "<span>-1</span>/<i>-9℃</i>"
                                    << "-9~-1"
                                    << "-9~-1℃";
        QTest::newRow("low only") << "<i>18℃</i>"
                                  << "18℃"
                                  << "18℃";
        QTest::newRow("low only without sign") << "<i>15</i>"
                                               << "15"
                                               << "15℃";
        QTest::newRow("high element without text") << "<span></span>/<i>22℃</i>" << QString() << QString();
        QTest::newRow("high only") << "<span>30</span>" << QString() << QString();
        QTest::newRow("low element without text") << "<i></i>" << QString() << QString();
        QTest::newRow("empty block") << "" << QString() << QString();
    }

    void temperature_rule()
    {
        QFETCH(QString, tem);
        QFETCH(QString, tem_text);
        QFETCH(QString, temp);
        const QByteArray page = page_with(
            {good_day, item(QStringLiteral("10日"), {QStringLiteral("png40 d01"), QStringLiteral("png40 n01")},
                            QStringLiteral("多云"), tem)});

        xmlDoc* doc = htmlReadMemory(page.constData(), page.size(), nullptr, nullptr,
                                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
        QVERIFY(doc);
        xmlXPathContext* context = xmlXPathNewContext(doc);
        xmlXPathObject* list =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("//ul[@class=\"t clearfix\"]"), context);
        QVERIFY(list && list->nodesetval && list->nodesetval->nodeNr == 1);
        xmlNode* top = list->nodesetval->nodeTab[0];
        bool threw = false;
        QString got;
        try {
            got = get_weather_tem(top, 2);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        xmlXPathFreeObject(list);
        xmlXPathFreeContext(context);
        xmlFreeDoc(doc);

        OutputCapture out;
        const QList<DayRecord> records = read_weather_page(page, 10, 2);
        const QStringList printed = out.lines();
        if (tem_text.isEmpty()) {
            QVERIFY(threw);
            QCOMPARE(records.size(), 1);
            QCOMPARE(printed.size(), 1);
        } else {
            QVERIFY(!threw);
            QCOMPARE(got, tem_text);
            QCOMPARE(records.size(), 2);
            QCOMPARE(records[1].temp, temp);
            QCOMPARE(printed, QStringList());
        }
    }

    // The network path: the address, the hour from the clock, the time-out and transport failures.
    void fetch_reads_the_county_page()
    {
        LoopbackHttpServer server;
        qputenv("VANTOR_WEATHER_PAGE_BASE", server.base_url().toUtf8());
        server.set_response(QStringLiteral("/weather/101070101.shtml"),
                            LoopbackResponse{200,
                                             read_fixture(QStringLiteral("weather_101070101_2020-03-17.shtml")),
                                             {{"Content-Type", "text/html"}}});

        clock_source::set_for_tests([] { return QDateTime(QDate(2020, 3, 17), QTime(16, 59, 59)); });
        OutputCapture out;
        const QStringList before = as_lines(county_forecast(101070101));
        clock_source::set_for_tests([] { return QDateTime(QDate(2020, 3, 17), QTime(17, 0, 0)); });
        const QList<DayRecord> evening = county_forecast(101070101, 3);
        QCOMPARE(out.lines(), QStringList());

        QCOMPARE(before, real_page_before_17);
        QCOMPARE(evening.size(), 3);
        QCOMPARE(evening[0].image, QStringLiteral("n00"));
        QCOMPARE(evening[1].image, QStringLiteral("n01"));

        const QList<LoopbackRequest> requests = server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].target, QByteArray("/weather/101070101.shtml"));
    }

    void fetch_ignores_the_status()
    {
        LoopbackHttpServer server;
        qputenv("VANTOR_WEATHER_PAGE_BASE", server.base_url().toUtf8());
        server.set_response(QStringLiteral("/weather/101210101.shtml"),
                            LoopbackResponse{503, read_fixture(QStringLiteral("three_days.html")), {}});
        clock_source::set_for_tests([] { return QDateTime(QDate(2020, 3, 17), QTime(9, 0, 0)); });
        OutputCapture out;
        const QList<DayRecord> records = county_forecast(101210101, 3);
        QCOMPARE(out.lines(), QStringList());
        QCOMPARE(records.size(), 3);
    }

    void fetch_failure_data()
    {
        QTest::addColumn<LoopbackResponse>("response");
        QTest::addColumn<QString>("target");
        LoopbackResponse late{200, read_fixture(QStringLiteral("three_days.html")), {}};
        late.delay_ms = 4000;
        LoopbackResponse dropped;
        dropped.drop = true;
        LoopbackResponse stalled{200, read_fixture(QStringLiteral("three_days.html")), {}};
        stalled.stall_after_bytes = 100;

        QTest::newRow("answer after the time-out") << late << "/weather/101210101.shtml";
        QTest::newRow("body stalls") << stalled << "/weather/101210101.shtml";
        QTest::newRow("connection dropped") << dropped << "/weather/101210101.shtml";
        QTest::newRow("unknown county: not a forecast page") << LoopbackResponse{} << "/weather/999.shtml";
    }

    void fetch_failure()
    {
        QFETCH(LoopbackResponse, response);
        QFETCH(QString, target);
        LoopbackHttpServer server;
        qputenv("VANTOR_WEATHER_PAGE_BASE", server.base_url().toUtf8());
        server.set_response(target, response);

        OutputCapture out;
        QElapsedTimer timer;
        timer.start();
        const QList<DayRecord> records = county_forecast(101210101);
        const qint64 elapsed = timer.elapsed();
        const QStringList printed = out.lines();

        QVERIFY(records.isEmpty());
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed[0].startsWith(QStringLiteral("Error:")), qPrintable(printed[0]));
        QVERIFY2(elapsed < 3500, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    }

    void unset_base_address_is_reported()
    {
        qputenv("VANTOR_WEATHER_PAGE_BASE", QByteArray());
        OutputCapture out;
        QVERIFY(county_forecast(101210101).isEmpty());
        const QStringList printed = out.lines();
        QCOMPARE(printed.size(), 1);
        QVERIFY(printed[0].startsWith(QStringLiteral("Error:")));
    }

    // The icon table against the sheet layout: 80-pixel cells, nine codes a row, night four rows lower.
    void icon_table_layout()
    {
        struct Cell {
            QString name;
            int x, y;
        };
        QList<Cell> day;
        for (int n = 0; n < 10; ++n)
            day.append({QStringLiteral("d%1").arg(n), 80 * (n % 9), 80 * (n / 9)});
        for (int n = 0; n <= 33; ++n)
            day.append({QStringLiteral("d%1").arg(n, 2, 10, QLatin1Char('0')), 80 * (n % 9), 80 * (n / 9)});
        day += QList<Cell>{{"d53", 560, 240}, {"d57", 720, 0},   {"d49", 720, 160}, {"d58", 720, 240}, {"d54", 800, 0},
                           {"d55", 800, 80},  {"d56", 800, 160}, {"d301", 880, 0},  {"d302", 880, 80}};
        QList<Cell> expected = day;
        for (const Cell& c : day) {
            if (c.name != QStringLiteral("d302"))
                expected.append({QStringLiteral("n") + c.name.mid(1), c.x, c.y + 320});
        }

        QCOMPARE(int(weather_image_local_list.size()), expected.size());
        QSet<QString> names;
        for (int i = 0; i < expected.size(); ++i) {
            const WeatherImageLocal& e = weather_image_local_list[i];
            const QString at = QStringLiteral("entry %1").arg(i);
            QCOMPARE(QString::fromLatin1(e.name), expected[i].name);
            QCOMPARE(QByteArray(e.x).toInt(), expected[i].x);
            QCOMPARE(QByteArray(e.y).toInt(), expected[i].y);
            names.insert(QString::fromLatin1(e.name));
        }
        QCOMPARE(names.size(), expected.size());
    }

    void icon_lookup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("x");  // -1: no image
        QTest::addColumn<int>("y");
        QTest::newRow("d0") << "d0" << 0 << 0;
        QTest::newRow("d00") << "d00" << 0 << 0;
        QTest::newRow("d1 and d01 share a cell") << "d1" << 80 << 0;
        QTest::newRow("d09 starts the second row") << "d09" << 0 << 80;
        QTest::newRow("d32") << "d32" << 400 << 240;
        QTest::newRow("n33") << "n33" << 480 << 560;
        QTest::newRow("n9") << "n9" << 0 << 400;
        QTest::newRow("d53") << "d53" << 560 << 240;
        QTest::newRow("n49") << "n49" << 720 << 480;
        QTest::newRow("d302") << "d302" << 880 << 80;
        QTest::newRow("n301") << "n301" << 880 << 320;
        QTest::newRow("n302 has no cell") << "n302" << -1 << -1;
        QTest::newRow("d34 outside the rule") << "d34" << -1 << -1;
        QTest::newRow("case matters") << "D01" << -1 << -1;
        QTest::newRow("three digits are not two") << "d001" << -1 << -1;
        QTest::newRow("empty name") << "" << -1 << -1;
    }

    void icon_lookup()
    {
        QFETCH(QString, name);
        QFETCH(int, x);
        QFETCH(int, y);
        static const QPixmap sheet = numbered_sheet();
        DayRecord record;
        record.image = name;
        const QPixmap icon = get_weather_image(record, sheet);
        if (x < 0) {
            QVERIFY(icon.isNull());
            return;
        }
        QCOMPARE(icon.size(), QSize(80, 80));
        const QImage image = icon.toImage();
        const QColor colour = cell_colour(x / 80, y / 80);
        QCOMPARE(image.pixelColor(0, 0), colour);
        QCOMPARE(image.pixelColor(79, 79), colour);
    }

    // The committed sheets: every cell the table names holds an icon, black on one sheet and blue on the
    // other, and different weather gets different pictures.
    void generated_sheets()
    {
        const QImage black(source_path(QStringLiteral("resources/img/weather/black80.png")));
        const QImage blue(source_path(QStringLiteral("resources/img/weather/blue80.png")));
        QCOMPARE(black.size(), QSize(960, 640));
        QCOMPARE(blue.size(), QSize(960, 640));
        QVERIFY(black.hasAlphaChannel() && blue.hasAlphaChannel());

        QMap<QString, QByteArray> fingerprints;
        for (const WeatherImageLocal& e : weather_image_local_list) {
            const int x = QByteArray(e.x).toInt();
            const int y = QByteArray(e.y).toInt();
            const QImage b = sheet_cell(black, x, y);
            const QImage u = sheet_cell(blue, x, y);
            QVERIFY2(opaque_pixels(b) > 100 && opaque_pixels(u) > 100, e.name);
            // Same shape on both sheets, only the colour differs.
            QCOMPARE(opaque_pixels(b), opaque_pixels(u));
            for (int py = 0; py < 80; ++py)
                for (int px = 0; px < 80; ++px) {
                    const QRgb pb = b.pixel(px, py);
                    const QRgb pu = u.pixel(px, py);
                    if (qAlpha(pb) == 255)
                        QVERIFY2(qRed(pb) < 40 && qGreen(pb) < 40 && qBlue(pb) < 40, e.name);
                    if (qAlpha(pu) == 255)
                        QVERIFY2(qBlue(pu) > 200 && qRed(pu) < 100, e.name);
                }
            fingerprints[QString::fromLatin1(e.name)] = QCryptographicHash::hash(
                QByteArray(reinterpret_cast<const char*>(b.constBits()), b.sizeInBytes()), QCryptographicHash::Md5);
        }
        // Codes of different weather must not share a picture.
        const QStringList distinct = {"d00", "d01", "d02", "d03", "d04", "d06", "d07", "d08", "d09", "d10",
                                      "d13", "d14", "d16", "d18", "d20", "d29", "d30", "d53", "n00", "n01"};
        QSet<QByteArray> seen;
        for (const QString& name : distinct)
            seen.insert(fingerprints.value(name));
        QCOMPARE(seen.size(), distinct.size());

        const QImage placeholder(source_path(QStringLiteral("resources/img/weather/blue80_1_1.png")));
        QCOMPARE(placeholder.size(), QSize(80, 80));
        QCOMPARE(placeholder.convertToFormat(QImage::Format_ARGB32),
                 sheet_cell(blue, 80, 0).convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_MAIN(TestWeatherReader)
#include "test_weather_reader.moc"
