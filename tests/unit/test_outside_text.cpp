// What a service sends is shown as the text it is (cut to a short line where the place is one): markup
// is not rendered, and a picture it names is never opened. Each outside string goes the whole way, from a loopback
// service through the reader into the panel's label or box, and is then read as a screen reader reads it (Qt's
// accessible name) and painted, while the file it names is watched.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "module/content_cards.h"
#include "my_pyqt_form.h"
#include "open_watcher.h"
#include "output_capture.h"
#include "panel_fixture.h"

namespace {

const QString county_page = QStringLiteral("/weather/101010100.shtml");

LoopbackResponse answer(const QByteArray& body, const QByteArray& type)
{
    LoopbackResponse r;
    r.body = body;
    r.headers = {{"Content-Type", type}};
    return r;
}

QByteArray json_answer(const nlohmann::ordered_json& body) { return QByteArray::fromStdString(body.dump()); }

// A forecast page of five days whose weather text is `weather`, escaped as a page escapes text.
QByteArray forecast_page(const QString& weather)
{
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\" /></head><body>\n"
        "<div id=\"7d\" class=\"c7d\"><ul class=\"t clearfix\">\n");
    for (int day = 4; day < 9; ++day) {
        html += QStringLiteral("<li class=\"sky skyid\"><h1>%1日（周六）</h1>\n").arg(day);
        html += QStringLiteral("<big class=\"png40 d01\"></big><big class=\"png40 n00\"></big>\n");
        html += QStringLiteral("<p title=\"%1\" class=\"wea\">%1</p>\n").arg(weather.toHtmlEscaped());
        html += QStringLiteral("<p class=\"tem\"><span>9℃</span>/<i>1℃</i></p></li>\n");
    }
    html += QStringLiteral("</ul></div></body></html>\n");
    return html.toUtf8();
}

// What a screen reader reads of a label: its accessible name.
QString read_aloud(QLabel* label)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label);
    return face ? face->text(QAccessible::Name) : QString();
}

}  // namespace

class TestOutsideText : public QObject {
    Q_OBJECT

    std::unique_ptr<PanelFixture> fixture;
    MyPyQtForm* panel = nullptr;
    QString mark;  // a picture that outside texts name

    // Runs `open` while a box is expected, and returns what its text reads aloud; the box is painted,
    // then closed. Empty when no box came.
    QString read_box(const std::function<void()>& open)
    {
        QString said;
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || seen)
                return;
            seen = true;
            box->grab();
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                said = read_aloud(label);
            box->done(0);
        });
        poll.start();
        open();
        if (!QTest::qWaitFor([&] { return seen; }, 15000))
            return QString();
        return said;
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<PanelFixture>();
        // The boxes come up, to be read as a screen reader reads them.
        fixture->show_boxes();
        mark = fixture->workdir.file(QStringLiteral("mark.png"));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(mark, "png"));
        panel = &fixture->start_panel(PanelFixture::shown);
    }

    void cleanupTestCase() { fixture.reset(); }

    void read_as_sent_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("sent");
        for (const char* where : {"reading text", "holiday kind", "weather text", "county name"}) {
            QTest::addRow("%s, markup", where) << where << QStringLiteral("<b>粗体</b><i>斜体</i>");
            QTest::addRow("%s, a local picture", where)
                << where << QStringLiteral("看<img src=\"file://MARK\"><a href=\"file:///etc/passwd\">链接</a>");
            QTest::addRow("%s, plain", where) << where << QStringLiteral("多云转晴 1 < 2");
        }
    }
    void read_as_sent()
    {
        QFETCH(QString, where);
        QFETCH(QString, sent);
        sent.replace(QLatin1String("file://MARK"), QUrl::fromLocalFile(mark).toString());
        OpenWatcher watcher(mark);
        OutputCapture out;

        QString said;
        if (where == QLatin1String("reading text")) {
            fixture->server.set_response(
                QStringLiteral("/api/dm-caihongpi"),
                answer(json_answer({{"code", 200}, {"data", {{"content", sent.toStdString()}}}}), "application/json"));
            said =
                read_box([this] { content_cards::reading_button_click(panel, content_cards::ReadingButton::rainbow); });
        } else if (where == QLatin1String("holiday kind")) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (int i = 0; i < 7; ++i)
                list.push_back({{"date", QDate(2023, 2, 4).addDays(i).toString(Qt::ISODate).toStdString()},
                                {"info", sent.toStdString()},
                                {"cnweekday", "星期六"}});
            fixture->server.set_response(
                QStringLiteral("/api/dm-jiejiari"),
                answer(json_answer({{"code", 200}, {"msg", "success"}, {"data", {{"list", list}}}}),
                       "application/json"));
            panel->update_count_down_list_by_api();
            QVERIFY(wait_for_requests());
            panel->grab();
            said = read_aloud(panel->daily_schedule_label);
        } else {
            const bool county = where == QLatin1String("county name");
            const nlohmann::ordered_json setting = {{"province", "01"},
                                                    {"city", "0101"},
                                                    {"county", "101010100"},
                                                    {"countyName", county ? sent.toStdString() : "北京"}};
            fixture->workdir.write(QStringLiteral("config/city_setting.json"), json_answer(setting));
            fixture->server.set_response(
                county_page, answer(forecast_page(county ? QStringLiteral("多云") : sent), "text/html; charset=utf-8"));
            panel->update_weather_info();
            QVERIFY(wait_for_requests());
            panel->grab();
            said = read_aloud(county ? panel->weather_position_label : panel->weather_info_label_1);
        }

        // A day of the holiday list and a weather slot show a short line: there the text's beginning is
        // read, tags and all.
        const bool one_short_line = where == QLatin1String("holiday kind") || where == QLatin1String("weather text");
        const QString expected = one_short_line ? sent.left(9) : sent;
        QVERIFY2(said.contains(expected), qPrintable(said));
        QCOMPARE(watcher.opens(), 0);
    }
};

QTEST_MAIN(TestOutsideText)
#include "test_outside_text.moc"
