// The weather strip and the date block as a running panel refreshes them: which page is asked for,
// what each slot shows afterwards, what a failed refresh leaves behind, and the clock timer.
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "my_pyqt_form.h"
#include "output_capture.h"
#include "panel_fixture.h"

Q_DECLARE_METATYPE(LoopbackResponse)

namespace {

const QString default_page = QStringLiteral("/weather/101210101.shtml");
const QString beijing_page = QStringLiteral("/weather/101010100.shtml");
const QString city_file = QStringLiteral("config/city_setting.json");
const QByteArray beijing_setting =
    QStringLiteral("{\"province\": \"01\", \"city\": \"0101\", \"county\": \"101010100\", \"countyName\": \"北京\"}")
        .toUtf8();

QByteArray read_fixture(const QString& name)
{
    QFile file(fixture_path(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// One day of a forecast page built by the tests, with the icon-sheet cell its day icon names.
struct Day {
    QString heading;
    QString weather;
    QString day_icon;
    QString low;
    QString high;
};

// A forecast page in the shape the weather service serves, with only the parts the reader uses.
QByteArray forecast_page(const QList<Day>& days)
{
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\" /></head><body>\n"
        "<div id=\"7d\" class=\"c7d\"><ul class=\"t clearfix\">\n");
    for (const Day& d : days) {
        html += QStringLiteral("<li class=\"sky skyid\"><h1>%1</h1>\n").arg(d.heading);
        html += QStringLiteral("<big class=\"png40 %1\"></big><big class=\"png40 n00\"></big>\n").arg(d.day_icon);
        html += QStringLiteral("<p title=\"%1\" class=\"wea\">%1</p>\n").arg(d.weather);
        html += QStringLiteral("<p class=\"tem\"><span>%1</span>/<i>%2</i></p></li>\n").arg(d.high, d.low);
    }
    html += QStringLiteral("</ul></div></body></html>\n");
    return html.toUtf8();
}

QImage as_argb(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

QImage cell(const QPixmap& sheet, const QPoint& corner) { return as_argb(sheet.copy(QRect(corner, QSize(80, 80)))); }

// What the five slots show.
struct Strip {
    QStringList info;
    QStringList temp;
    QList<QImage> image;
};

bool has_error_line(const QStringList& printed)
{
    for (const QString& line : printed)
        if (line.startsWith(QStringLiteral("Error:")))
            return true;
    return false;
}

}  // namespace

class TestPanelRefresh : public QObject {
    Q_OBJECT

    std::unique_ptr<PanelFixture> fixture;
    MyPyQtForm* panel = nullptr;
    QPixmap black_sheet;  // the icon sheets, to compare the icons shown with
    QPixmap blue_sheet;

    void set_clock(const QDateTime& t) { fixture->set_clock(t); }

    void serve(const QString& target, const QByteArray& body)
    {
        LoopbackResponse page;
        page.body = body;
        page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        fixture->server.set_response(target, page);
    }

    Strip strip() const
    {
        Strip s;
        for (const WeatherSlot& slot : panel->weather_list) {
            s.info << slot.info->text();
            s.temp << slot.temp->text();
            s.image << as_argb(slot.image->pixmap(Qt::ReturnByValue));
        }
        return s;
    }

    // Puts the strip into a known state: the real page of 17 March 2020, asked for the default county.
    bool fill_from_real_page()
    {
        QFile::remove(fixture->workdir.file(city_file));
        serve(default_page, read_fixture(QStringLiteral("weather/weather_101070101_2020-03-17.shtml")));
        panel->update_weather_info();
        return wait_for_requests() && panel->weather_info_label_1->text() == QStringLiteral("17日 晴");
    }

    int log_size() const { return fixture->workdir.read(QStringLiteral("log.log")).size(); }

    // The log lines written after byte offset from, whole ("[stamp] [LEVEL] message").
    QStringList log_lines_since(int from) const
    {
        return QString::fromUtf8(fixture->workdir.read(QStringLiteral("log.log")).mid(from))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool logged_done_since(int from) const
    {
        for (const QString& line : log_lines_since(from))
            if (line.endsWith(QStringLiteral("] [INFO] 天气更新完成")))
                return true;
        return false;
    }

    QString last_target() const
    {
        const QList<LoopbackRequest> requests = fixture->server.requests();
        return requests.isEmpty() ? QString() : QString::fromUtf8(requests.last().target);
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<PanelFixture>(QDateTime(QDate(2023, 2, 4), QTime(9, 30, 0)));
        serve(default_page, read_fixture(QStringLiteral("weather/weather_101070101_2020-03-17.shtml")));
        panel = &fixture->start_panel();
        QCOMPARE(panel->weather_list.size(), 5);
        // The sheets are decoded only while the strip is filled.
        QVERIFY(panel->weather_black_image.isNull());
        QVERIFY(panel->weather_blue_image.isNull());
        black_sheet = QPixmap(fixture->workdir.file(QStringLiteral("img/weather/black80.png")));
        blue_sheet = QPixmap(fixture->workdir.file(QStringLiteral("img/weather/blue80.png")));
        QVERIFY(!black_sheet.isNull() && !blue_sheet.isNull());
    }

    void init() { set_clock(QDateTime(QDate(2023, 2, 4), QTime(9, 30, 0))); }

    void cleanupTestCase() { fixture.reset(); }

    // The stored setting picks the page; every slot is filled from it; the label names the county.
    void strip_for_stored_county_data()
    {
        QTest::addColumn<QByteArray>("setting");  // empty: no file at all
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("position");
        QTest::newRow("fresh config, no file") << QByteArray() << default_page << QStringLiteral("◉ 杭州");
        QTest::newRow("setting with empty values")
            << QByteArray("{\"province\": \"\", \"city\": \"\", \"county\": \"\", \"countyName\": \"\"}")
            << default_page << QStringLiteral("◉ 杭州");
        QTest::newRow("北京") << beijing_setting << beijing_page << QStringLiteral("◉ 北京");
    }
    void strip_for_stored_county()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QString, page);
        QFETCH(QString, position);
        QFile::remove(fixture->workdir.file(city_file));
        if (!setting.isEmpty())
            fixture->workdir.write(city_file, setting);
        // Only the expected page exists: any other request answers 404 and fills nothing.
        LoopbackResponse gone;
        gone.status = 404;
        fixture->server.set_response(default_page, gone);
        serve(page, read_fixture(QStringLiteral("weather/weather_101070101_2020-03-17.shtml")));
        for (const WeatherSlot& slot : panel->weather_list) {
            slot.info->setText(QStringLiteral("old"));
            slot.temp->setText(QStringLiteral("old"));
            slot.image->clear();
        }
        panel->weather_position_label->setText(QStringLiteral("old"));
        const int log_before = log_size();

        OutputCapture out;
        panel->update_weather_info();
        QVERIFY(wait_for_requests());

        QCOMPARE(last_target(), page);
        QCOMPARE(panel->weather_position_label->text(), position);
        const Strip s = strip();
        const QStringList info = {QStringLiteral("17日 晴"), QStringLiteral("18日\n多云"),
                                  QStringLiteral("19日\n多云转晴"), QStringLiteral("20日\n晴"),
                                  QStringLiteral("21日\n晴转多云")};
        QCOMPARE(s.info, info);
        const QStringList temp = {QStringLiteral("2~13℃"), QStringLiteral("1~16℃"), QStringLiteral("2~11℃"),
                                  QStringLiteral("0~13℃"), QStringLiteral("2~13℃")};
        QCOMPARE(s.temp, temp);
        // Before 17:00 the day icons: d00, d01, d01, d00, d00, none of them rainy.
        const QList<QPoint> cells = {{0, 0}, {80, 0}, {80, 0}, {0, 0}, {0, 0}};
        for (int i = 0; i < 5; ++i)
            QVERIFY2(s.image[i] == cell(black_sheet, cells[i]), qPrintable(QString::number(i)));
        QVERIFY(logged_done_since(log_before));
        QVERIFY2(!has_error_line(out.lines()), qPrintable(out.text()));
    }

    // Rain anywhere in the weather text takes the icon from the blue sheet, any other day from the black.
    void icon_sheet_follows_rain()
    {
        QFile::remove(fixture->workdir.file(city_file));
        serve(default_page,
              forecast_page(
                  {{QStringLiteral("5日（今天）"), QStringLiteral("小雨"), QStringLiteral("d07"), "3℃", "9"},
                   {QStringLiteral("6日（明天）"), QStringLiteral("多云"), QStringLiteral("d01"), "2℃", "10"},
                   {QStringLiteral("7日（后天）"), QStringLiteral("雷阵雨转多云"), QStringLiteral("d04"), "4℃", "12"},
                   {QStringLiteral("8日（周三）"), QStringLiteral("晴"), QStringLiteral("d00"), "1℃", "11"},
                   {QStringLiteral("9日（周四）"), QStringLiteral("雨夹雪"), QStringLiteral("d06"), "-1℃", "3"}}));
        const QList<QPoint> cells = {{560, 0}, {80, 0}, {320, 0}, {0, 0}, {480, 0}};
        const QList<bool> rainy = {true, false, true, false, true};

        panel->update_weather_info();
        QVERIFY(wait_for_requests());

        const Strip s = strip();
        QCOMPARE(s.info.value(0), QStringLiteral("5日 小雨"));
        QCOMPARE(s.temp.value(4), QStringLiteral("-1~3℃"));
        for (int i = 0; i < 5; ++i) {
            const QImage blue = cell(blue_sheet, cells[i]);
            const QImage black = cell(black_sheet, cells[i]);
            // Otherwise the comparison below could not tell the sheets apart.
            QVERIFY2(blue != black, qPrintable(QString::number(i)));
            QVERIFY2(s.image[i] == (rainy[i] ? blue : black), qPrintable(QStringLiteral("slot %1").arg(i)));
        }
    }

    // A day whose icon is not in the table shows no icon (not the one of an older forecast), and the
    // refresh goes on with its texts and the later days.
    void unknown_icon_leaves_the_icon_empty()
    {
        QVERIFY(fill_from_real_page());
        QVERIFY(!panel->weather_image_label_3->pixmap(Qt::ReturnByValue).isNull());
        serve(default_page,
              forecast_page({{QStringLiteral("5日"), QStringLiteral("阴"), QStringLiteral("d02"), "3℃", "9"},
                             {QStringLiteral("6日"), QStringLiteral("阴"), QStringLiteral("d02"), "2℃", "10"},
                             {QStringLiteral("7日"), QStringLiteral("阴"), QStringLiteral("d99"), "4℃", "12"},
                             {QStringLiteral("8日"), QStringLiteral("晴"), QStringLiteral("d00"), "1℃", "11"},
                             {QStringLiteral("9日"), QStringLiteral("晴"), QStringLiteral("d00"), "0℃", "8"}}));
        const int log_before = log_size();

        panel->update_weather_info();
        QVERIFY(wait_for_requests());

        QVERIFY(panel->weather_image_label_3->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(panel->weather_info_label_3->text(), QStringLiteral("7日\n阴"));
        QCOMPARE(panel->weather_temp_label_3->text(), QStringLiteral("4~12℃"));
        QCOMPARE(panel->weather_info_label_5->text(), QStringLiteral("9日\n晴"));
        QVERIFY(strip().image[4] == cell(black_sheet, {0, 0}));
        QVERIFY(logged_done_since(log_before));
    }

    // A refresh that cannot read the whole forecast (a page with three days, a 404, a dropped connection,
    // a page of another kind) shows the last forecast that was read whole, marked with the time it was
    // read, and the county it is for, whatever county is chosen now. Nothing is shown half-new.
    void failed_refresh_shows_the_kept_forecast_data()
    {
        QTest::addColumn<LoopbackResponse>("answer");
        QTest::addColumn<bool>("chose_another_county");
        LoopbackResponse short_page;
        short_page.body = read_fixture(QStringLiteral("weather/three_days.html"));
        LoopbackResponse missing;
        missing.status = 404;
        missing.body = "<html><body>404</body></html>";
        LoopbackResponse dropped;
        dropped.drop = true;
        LoopbackResponse other_page;
        other_page.body = read_fixture(QStringLiteral("weather/not_forecast.html"));
        QTest::newRow("three days only") << short_page << false;
        QTest::newRow("404") << missing << false;
        QTest::newRow("connection dropped, another county chosen") << dropped << true;
        QTest::newRow("not a forecast page, another county chosen") << other_page << true;
    }
    void failed_refresh_shows_the_kept_forecast()
    {
        QFETCH(LoopbackResponse, answer);
        QFETCH(bool, chose_another_county);
        set_clock(QDateTime(QDate(2023, 2, 4), QTime(8, 0, 0)));
        QVERIFY(fill_from_real_page());
        QCOMPARE(panel->weather_label->text(), QString());
        const Strip before = strip();
        set_clock(QDateTime(QDate(2023, 2, 4), QTime(9, 30, 0)));
        if (chose_another_county)
            fixture->workdir.write(city_file, beijing_setting);
        fixture->server.set_response(chose_another_county ? beijing_page : default_page, answer);
        const int log_before = log_size();

        OutputCapture out;
        panel->update_weather_info();
        QVERIFY(wait_for_requests());

        QCOMPARE(last_target(), chose_another_county ? beijing_page : default_page);
        const Strip after = strip();
        QCOMPARE(after.info, before.info);
        QCOMPARE(after.temp, before.temp);
        for (int i = 0; i < 5; ++i)
            QVERIFY2(after.image[i] == before.image[i], qPrintable(QString::number(i)));
        QCOMPARE(panel->weather_label->text(), QStringLiteral("2月4日 08:00 的预报"));
        // The forecast on screen is 杭州's, also when 北京 is the county chosen now.
        QCOMPARE(panel->weather_position_label->text(), QStringLiteral("◉ 杭州"));
        QVERIFY(!logged_done_since(log_before));
        bool logged = false;
        for (const QString& line : log_lines_since(log_before))
            logged = logged || line.contains(QStringLiteral("] [ERROR] 获取天气失败,错误信息:"));
        QVERIFY2(logged, qPrintable(log_lines_since(log_before).join('\n')));
        QVERIFY2(has_error_line(out.lines()), qPrintable(out.text()));
    }

    // The kept forecast is shown from today on: a day later the strip starts with its second day, and
    // once none of its days is today or later the strip is empty and says that the weather failed.
    void kept_forecast_moves_with_the_days_data()
    {
        QTest::addColumn<int>("days_later");
        QTest::addColumn<QStringList>("info");
        QTest::addColumn<QString>("mark");
        QTest::newRow("the same day") << 0
                                      << QStringList{"17日 晴", "18日\n多云", "19日\n多云转晴", "20日\n晴",
                                                     "21日\n晴转多云"}
                                      << QStringLiteral("3月17日 08:00 的预报");
        QTest::newRow("a day later") << 1
                                     << QStringList{"18日 多云", "19日\n多云转晴", "20日\n晴", "21日\n晴转多云", ""}
                                     << QStringLiteral("3月17日 08:00 的预报");
        QTest::newRow("four days later") << 4 << QStringList{"21日 晴转多云", "", "", "", ""}
                                         << QStringLiteral("3月17日 08:00 的预报");
        QTest::newRow("five days later: nothing left")
            << 5 << QStringList{"", "", "", "", ""} << QStringLiteral("天气获取失败");
        QTest::newRow("a clock before the forecast was read")
            << -1 << QStringList{"", "", "", "", ""} << QStringLiteral("天气获取失败");
    }
    void kept_forecast_moves_with_the_days()
    {
        QFETCH(int, days_later);
        QFETCH(QStringList, info);
        QFETCH(QString, mark);
        const QDateTime read_at(QDate(2020, 3, 17), QTime(8, 0, 0));
        set_clock(read_at);
        QVERIFY(fill_from_real_page());
        set_clock(read_at.addDays(days_later).addSecs(3600));
        LoopbackResponse down;
        down.drop = true;
        fixture->server.set_response(default_page, down);

        OutputCapture out;
        panel->update_weather_info();
        QVERIFY(wait_for_requests());

        QCOMPARE(strip().info, info);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(strip().temp[i].isEmpty(), info[i].isEmpty());
            QCOMPARE(strip().image[i].isNull(), info[i].isEmpty());
        }
        QCOMPARE(panel->weather_label->text(), mark);
        QCOMPARE(panel->weather_position_label->text(), QStringLiteral("◉ 杭州"));
    }

    // A broken setting (a county that is not a number, a county without a name) fails towards the
    // caller before any request: the strip and the position label keep what they show.
    void broken_setting_throws_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::newRow("county not a number")
            << QStringLiteral(
                   "{\"province\": \"01\", \"city\": \"0101\", \"county\": \"abc\", \"countyName\": \"北京\"}")
                   .toUtf8();
    }
    void broken_setting_throws()
    {
        QFETCH(QByteArray, setting);
        QVERIFY(fill_from_real_page());
        const Strip before = strip();
        fixture->workdir.write(city_file, setting);
        const QList<Day> days = {{"23日（今天）", "小雨转中雨", "d07", "22℃", "30"},
                                 {"24日（明天）", "多云", "d01", "18℃", "25"},
                                 {"25日（后天）", "晴", "d00", "15℃", "24"},
                                 {"26日（周四）", "阴", "d02", "14℃", "20"},
                                 {"27日（周五）", "霾", "d53", "13℃", "19"}};
        serve(beijing_page, forecast_page(days));
        panel->weather_position_label->setText(QStringLiteral("◉ 杭州"));
        const int requests_before = fixture->server.requests().size();

        QVERIFY_EXCEPTION_THROWN(panel->update_weather_info(), std::runtime_error);
        QVERIFY(wait_for_requests());

        QCOMPARE(panel->weather_position_label->text(), QStringLiteral("◉ 杭州"));
        QCOMPARE(fixture->server.requests().size(), requests_before);
        QCOMPARE(strip().info, before.info);
        QCOMPARE(strip().temp, before.temp);
        // The setting file is the user's: a failed refresh leaves it as it was.
        QCOMPARE(fixture->workdir.read(city_file), setting);
    }

    // A record that names a county without its name is checked before anything is fetched: it is moved
    // aside like any unreadable settings file, and the default county's forecast is shown under the
    // default county's name, never the stored county's forecast under another label.
    void county_without_its_name_is_moved_aside_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::newRow("no county name") << QByteArray(
            "{\"province\": \"01\", \"city\": \"0101\", \"county\": \"101010100\"}");
        QTest::newRow("empty county name") << QByteArray(
            "{\"province\": \"01\", \"city\": \"0101\", \"county\": \"101010100\", \"countyName\": \"\"}");
    }
    void county_without_its_name_is_moved_aside()
    {
        QFETCH(QByteArray, setting);
        const auto moved_aside = [this] {
            return QDir(fixture->workdir.path() + QStringLiteral("/config"))
                .entryList({QStringLiteral("city_setting.json.corrupt-*")});
        };
        const QStringList aside_before = moved_aside();
        fixture->workdir.write(city_file, setting);
        serve(beijing_page, forecast_page({{"23日（今天）", "小雨转中雨", "d07", "22℃", "30"},
                                           {"24日（明天）", "多云", "d01", "18℃", "25"},
                                           {"25日（后天）", "晴", "d00", "15℃", "24"},
                                           {"26日（周四）", "阴", "d02", "14℃", "20"},
                                           {"27日（周五）", "霾", "d53", "13℃", "19"}}));
        serve(default_page, read_fixture(QStringLiteral("weather/weather_101070101_2020-03-17.shtml")));
        const int requests_before = fixture->server.requests().size();
        OutputCapture out;

        panel->update_weather_info();
        QVERIFY(wait_for_requests());

        const QList<LoopbackRequest> requests = fixture->server.requests().mid(requests_before);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).target, default_page.toUtf8());
        QCOMPARE(panel->weather_position_label->text(), QStringLiteral("◉ 杭州"));
        QCOMPARE(panel->weather_info_label_1->text(), QStringLiteral("17日 晴"));
        QStringList aside = moved_aside();
        for (const QString& before : aside_before)
            aside.removeOne(before);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fixture->workdir.read(QStringLiteral("config/") + aside.at(0)), setting);
    }

    // Refreshes that overlap: a refresh asked while the last one of the same kind still waits starts no
    // second request (the log says so once), and a county chosen while a forecast is on its way wins
    // over the answer for the county chosen before.
    void overlapping_refreshes_data()
    {
        QTest::addColumn<QString>("refresh");  // the panel slot that refreshes
        QTest::addColumn<QString>("target");   // what it asks for, answered late
        QTest::addColumn<bool>("choose_beijing");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("logged_once");
        QTest::addColumn<QString>("position");  // the weather strip's county afterwards
        QTest::newRow("weather tick while the last one waits")
            << "update_weather_info" << default_page << false << QStringList{default_page}
            << QStringLiteral("[INFO] 上一次天气刷新仍在等待回答, 本次不再重复请求") << QStringLiteral("◉ 杭州");
        QTest::newRow("holiday tick while the last one waits")
            << "update_count_down_list_by_api" << QStringLiteral("/api/dm-jiejiari") << false
            << QStringList{QStringLiteral("/api/dm-jiejiari")}
            << QStringLiteral("[INFO] 上一次节假日刷新仍在等待回答, 本次不再重复请求") << QStringLiteral("◉ 杭州");
        QTest::newRow("another county chosen while the forecast waits")
            << "update_weather_info" << default_page << true << QStringList{default_page, beijing_page}
            << QStringLiteral("[INFO] 天气回答到达前已选择了另一个县, 改为获取所选县的天气")
            << QStringLiteral("◉ 北京");
    }
    void overlapping_refreshes()
    {
        QFETCH(QString, refresh);
        QFETCH(QString, target);
        QFETCH(bool, choose_beijing);
        QFETCH(QStringList, targets);
        QFETCH(QString, logged_once);
        QFETCH(QString, position);
        QFile::remove(fixture->workdir.file(city_file));
        LoopbackResponse late;
        late.body = read_fixture(QStringLiteral("weather/weather_101070101_2020-03-17.shtml"));
        late.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        late.delay_ms = 1000;
        fixture->server.set_response(target, late);
        serve(beijing_page, forecast_page({{"23日（今天）", "小雨转中雨", "d07", "22℃", "30"},
                                           {"24日（明天）", "多云", "d01", "18℃", "25"},
                                           {"25日（后天）", "晴", "d00", "15℃", "24"},
                                           {"26日（周四）", "阴", "d02", "14℃", "20"},
                                           {"27日（周五）", "霾", "d53", "13℃", "19"}}));
        const int requests_before = fixture->server.requests().size();
        const int log_before = log_size();

        QVERIFY(QMetaObject::invokeMethod(panel, refresh.toLatin1().constData()));
        QTRY_COMPARE(fixture->server.requests().size(), requests_before + 1);
        if (choose_beijing)
            fixture->workdir.write(city_file, beijing_setting);
        else
            QVERIFY(QMetaObject::invokeMethod(panel, refresh.toLatin1().constData()));
        QVERIFY(wait_for_requests());
        serve(default_page, read_fixture(QStringLiteral("weather/weather_101070101_2020-03-17.shtml")));

        QStringList sent;
        const QList<LoopbackRequest> requests = fixture->server.requests();
        for (int i = requests_before; i < requests.size(); ++i)
            sent << QString::fromUtf8(requests[i].target).section(QLatin1Char('?'), 0, 0);
        QCOMPARE(sent, targets);
        int said = 0;
        int done = 0;
        for (const QString& line : log_lines_since(log_before)) {
            said += line.endsWith(logged_once) ? 1 : 0;
            done += line.endsWith(QStringLiteral("天气更新完成")) || line.endsWith(QStringLiteral("倒计时更新完成"));
        }
        QCOMPARE(said, 1);
        QCOMPARE(done, 1);  // one answer shown, not two
        QCOMPARE(panel->weather_position_label->text(), position);
        if (choose_beijing)
            QCOMPARE(panel->weather_info_label_1->text(), QStringLiteral("23日 小雨转中雨"));
    }

    void date_block_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("log_line");
        QTest::newRow("Saturday with a solar term")
            << QDateTime(QDate(2023, 2, 4), QTime(9, 30, 0))
            << QStringLiteral("2023年02月04日 星期六\n癸卯兔年 农历正月十四\n水瓶座 第 6 周 立春")
            << QStringLiteral("[2023-02-04 09:30:00] [INFO] 2023年02月04日");
        QTest::newRow("Sunday without one: trailing blank")
            << QDateTime(QDate(2023, 2, 5), QTime(0, 0, 0))
            << QStringLiteral("2023年02月05日 星期日\n癸卯兔年 农历正月十五\n水瓶座 第 6 周 ")
            << QStringLiteral("[2023-02-05 00:00:00] [INFO] 2023年02月05日");
    }
    void date_block()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QFETCH(QString, log_line);
        set_clock(now);
        panel->date_label->setText(QStringLiteral("old"));
        const int log_before = log_size();

        panel->update_date_and_time_model(false);

        QCOMPARE(panel->date_label->text(), text);
        // Only the information lines: a worker thread may report its own trouble at any moment.
        QStringList info_lines;
        for (const QString& line : log_lines_since(log_before))
            if (line.contains(QStringLiteral("] [INFO] ")))
                info_lines << line;
        QCOMPARE(info_lines, QStringList{log_line});
    }

    // Start-up made the clock timer; later refreshes, with either flag, never add another.
    void clock_timer_made_once()
    {
        QTimer* const timer = panel->timer;
        QVERIFY(timer);
        QCOMPARE(timer->parent(), panel);
        const int timers_before = panel->findChildren<QTimer*>().size();

        panel->update_date_and_time_model(false);
        panel->update_date_and_time_model(true);
        panel->update_date_and_time_model(true);

        QCOMPARE(panel->timer, timer);
        QCOMPARE(panel->findChildren<QTimer*>().size(), timers_before);
        QCOMPARE(panel->date_label->text().section(QLatin1Char('\n'), 0, 0), QStringLiteral("2023年02月04日 星期六"));

        // The timer drives the clock label while the panel is in view, and rests while it is parked.
        panel->keyboard_active(QStringLiteral("11"));
        set_clock(QDateTime(QDate(2023, 2, 4), QTime(9, 31, 7)));
        QTRY_VERIFY_WITH_TIMEOUT(panel->time_label->text().contains(QLatin1String("09:31:07")), 3000);
        QVERIFY(panel->timer->isActive());
        panel->keyboard_active(QStringLiteral("11"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->timer->isActive(), 3000);
        QCOMPARE(panel->x(), offscreen_screen.right() + 1);  // parked beyond the screen's right edge
    }
};

QTEST_MAIN(TestPanelRefresh)
#include "test_panel_refresh.moc"
