// The card area: the card switch, the hot-search card, the news picture, the two picture buttons and
// the nine reading buttons, each against canned answers served on 127.0.0.1. The panel is built once
// in a temporary working directory; boxes go to a recorder instead of the screen.
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QTextBrowser>
#include <QtTest>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <QLabel>
#include "module/content_cards.h"
#include "my_pyqt_form.h"
#include "output_capture.h"
#include "panel_fixture.h"
#include "platform/failure.h"
#include "util/browser_util.h"
#include "util/show_image_util.h"
#include "widgets/message_box.h"

using content_cards::ReadingButton;
using nlohmann::ordered_json;

Q_DECLARE_METATYPE(ReadingButton)
Q_DECLARE_METATYPE(LoopbackResponse)

namespace {

LoopbackResponse answer(const QByteArray& body, const QByteArray& type = "application/json; charset=utf-8",
                        int status = 200)
{
    LoopbackResponse r;
    r.status = status;
    r.body = body;
    r.headers = {{"Content-Type", type}};
    return r;
}

// JSON written with single quotes, which keeps the test tables readable.
QByteArray json(QByteArray single_quoted) { return single_quoted.replace('\'', '"'); }

QByteArray read_fixture(const QString& name)
{
    QFile f(fixture_path(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture");
    return f.readAll();
}

}  // namespace

class TestContentCards : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelFixture> fixture;
    MyPyQtForm* panel = nullptr;
    QList<QUrl> opened;
    qint64 log_start = 0;
    int requests_start = 0;

    // Log records written since the test began, without their time stamps.
    QStringList new_log_lines() const
    {
        const QByteArray all = fixture->workdir.read(QStringLiteral("log.log"));
        QStringList lines;
        for (const QString& line : QString::fromUtf8(all.mid(log_start)).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.mid(line.indexOf(QLatin1String("] [")) + 2).trimmed();
        return lines;
    }
    // The requests of the cards since the test began.
    QList<QByteArray> new_targets() const
    {
        QList<QByteArray> targets;
        const auto all = fixture->server.requests();
        for (int i = requests_start; i < all.size(); ++i)
            targets << all[i].target;
        return targets;
    }
    void show_card(const QString& card)
    {
        panel->see_card = card;
        content_cards::show_change(panel);
    }
    // The picture the news card shows: the label in its scroll area.
    QLabel* news_shown() const { return qobject_cast<QLabel*>(panel->scroll_area->widget()); }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<PanelFixture>(QDateTime(QDate(2023, 2, 4), QTime(10, 10)));
        const QByteArray base = fixture->server.base_url().toUtf8();
        for (const char* variable :
             {"VANTOR_WEATHER_PAGE_BASE", "VANTOR_CONTENT_API_BASE", "VANTOR_HOT_SEARCH_BASE",
              "VANTOR_CALENDAR_IMAGE_API_BASE", "VANTOR_DAILY_IMAGE_API_BASE", "VANTOR_DAILY_IMAGE_FILE_BASE"})
            qputenv(variable, base);
        qputenv("VANTOR_NEWS_IMAGE_FALLBACK_BASE", base + "/fallback");
        fixture->services.open_url = [this](const QUrl& url) { opened << url; };
        // Start-up's own requests (forecast, holiday list) are answered before the cards are tried; no
        // minute tick refreshes them, or logs, in the middle of a card's test.
        panel = &fixture->start_panel(PanelFixture::shown);
    }
    void cleanupTestCase() { fixture.reset(); }
    void init()
    {
        fixture->boxes.clear();
        opened.clear();
        log_start = fixture->workdir.read(QStringLiteral("log.log")).size();
        requests_start = fixture->server.requests().size();
    }

    // ---- While a card waits for its service ----

    // A click returns at once. While its request is in flight the button shows the wait cursor and a
    // second click on it starts nothing, while the rest of the panel answers; when the answer has come
    // the cursor is the button's own again, before any box opens.
    void a_waiting_card_takes_no_second_click_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");  // the first request of the click, answered late
        QTest::addColumn<int>("requests");    // all the requests of one click
        QTest::newRow("hot search") << "push_button_weibo_info"
                                    << "/top/summary" << 1;
        QTest::newRow("news picture, both sources") << "push_button_60s_news"
                                                    << "/api/dm-60s" << 2;
        QTest::newRow("slacker calendar, answer and picture") << "push_button_looking_fish"
                                                              << "/moyuribao/apis.php" << 2;
        QTest::newRow("reading text") << "push_button_reading_life"
                                      << "/api/dm-qiaomen" << 1;
    }
    void a_waiting_card_takes_no_second_click()
    {
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(int, requests);
        const QByteArray base = fixture->server.base_url().toUtf8();
        fixture->server.set_response(QStringLiteral("/moyuribao/apis.php"),
                                     answer(json("{'data':'" + base + "/pics/x'}")));
        fixture->server.set_response(QStringLiteral("/pics/x"), answer("not a picture", "image/png"));
        LoopbackResponse late = answer("<html>502 Bad Gateway</html>", "text/html", 502);
        if (target == QLatin1String("/moyuribao/apis.php"))
            late = answer(json("{'data':'" + base + "/pics/x'}"));
        // Long enough for the second click on a loaded machine, within the calendar answer's 3 s.
        late.delay_ms = target == QLatin1String("/moyuribao/apis.php") ? 1800 : 3000;
        fixture->server.set_response(target, late);
        auto* pushed = panel->findChild<QPushButton*>(button);
        QVERIFY(pushed);
        const Qt::CursorShape own_cursor = pushed->cursor().shape();
        QVERIFY(own_cursor != Qt::WaitCursor);
        QList<bool> waiting_at_box;
        message_box::set_recorder([&](message_box::Kind, const QString&, const QString&) {
            waiting_at_box << content_cards::request_in_flight(pushed);
        });

        QElapsedTimer timer;
        timer.start();
        pushed->click();
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(content_cards::request_in_flight(pushed));
        QCOMPARE(pushed->cursor().shape(), Qt::WaitCursor);
        QTRY_COMPARE(new_targets().size(), 1);
        pushed->click();
        // Meanwhile another card button answers.
        panel->push_button_looking->click();
        QCOMPARE(shown_card(*panel), QStringLiteral("looking"));
        QVERIFY(wait_for_requests());
        record_boxes(&fixture->boxes);

        QVERIFY2(new_targets().size() == requests, new_targets().join(" ").constData());
        QVERIFY(!content_cards::request_in_flight(pushed));
        QCOMPARE(pushed->cursor().shape(), own_cursor);
        QVERIFY2(!waiting_at_box.contains(true), "a box was shown with the button still waiting");
        fixture->server.set_response(target, answer("<html>502 Bad Gateway</html>", "text/html", 502));
    }

    // A service address left empty is no "try again later": the box says what is missing and where to
    // set it, and the log names the key and its environment variable.
    void unset_service_says_what_to_set_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArrayList>("emptied");  // environment variables set empty
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("log");  // beginning of the last error line
        QTest::newRow("reading text") << "push_button_reading_life" << QByteArrayList{"VANTOR_CONTENT_API_BASE"}
                                      << QStringLiteral(
                                             "内容接口地址未设置: config/service_setting.json 的 content_api_base")
                                      << QStringLiteral(
                                             "[ERROR] 获取生活小窍门失败,错误信息:内容接口地址未设置: 请在 "
                                             "config/service_setting.json 中设置 content_api_base, 或设置环境变量 "
                                             "VANTOR_CONTENT_API_BASE");
        QTest::newRow("slacker calendar")
            << "push_button_looking_fish" << QByteArrayList{"VANTOR_CALENDAR_IMAGE_API_BASE"}
            << QStringLiteral("摸鱼人日历接口地址未设置: config/service_setting.json 的 calendar_image_api_base")
            << QStringLiteral("[ERROR] 获取摸鱼人日历失败,错误信息:摸鱼人日历接口地址未设置");
        QTest::newRow("news picture, neither source set")
            << "push_button_60s_news" << QByteArrayList{"VANTOR_CONTENT_API_BASE", "VANTOR_NEWS_IMAGE_FALLBACK_BASE"}
            << QStringLiteral(
                   "内容接口地址未设置: config/service_setting.json 的 content_api_base\n"
                   "60秒读世界备用地址未设置: config/service_setting.json 的 news_image_fallback_base")
            << QStringLiteral("[ERROR] 获取每天60秒读懂世界失败,错误信息:60秒读世界备用地址未设置");
        QTest::newRow("hot search") << "push_button_weibo_info" << QByteArrayList{"VANTOR_HOT_SEARCH_BASE"}
                                    << QStringLiteral(
                                           "热搜站点地址未设置: config/service_setting.json 的 hot_search_base")
                                    << QStringLiteral("[ERROR] 获取微博信息失败,错误信息:热搜站点地址未设置");
    }
    void unset_service_says_what_to_set()
    {
        QFETCH(QString, button);
        QFETCH(QByteArrayList, emptied);
        QFETCH(QString, box);
        QFETCH(QString, log);
        QMap<QByteArray, QByteArray> saved;
        for (const QByteArray& variable : emptied) {
            saved[variable] = qgetenv(variable.constData());
            qputenv(variable.constData(), "");
        }
        panel->findChild<QPushButton*>(button)->click();
        QVERIFY(wait_for_requests());
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            qputenv(it.key().constData(), it.value());

        QCOMPARE(fixture->boxes.size(), 1);
        QCOMPARE(fixture->boxes[0].title, QStringLiteral("错误信息"));
        QCOMPARE(fixture->boxes[0].text, box);
        const QStringList lines = new_log_lines();
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.last().startsWith(log), qPrintable(lines.last()));
        QVERIFY(new_targets().isEmpty());
    }

    // However the services answer (here: all fail, after the first answer of a picture button, so that
    // every click makes all the requests it can), the time-outs of one click's requests add up to no
    // more than ten seconds, so no click holds the panel longer.
    void a_click_waits_ten_seconds_at_most_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("requests");
        QTest::newRow("hot search") << "push_button_weibo_info" << 1;
        QTest::newRow("news picture, both sources") << "push_button_60s_news" << 2;
        QTest::newRow("slacker calendar, answer and picture") << "push_button_looking_fish" << 2;
        QTest::newRow("daily picture, answer and picture") << "push_button_looking_everyday" << 2;
        QTest::newRow("reading text") << "push_button_reading_history" << 1;
    }
    void a_click_waits_ten_seconds_at_most()
    {
        QFETCH(QString, button);
        QFETCH(int, requests);
        const LoopbackResponse failing = answer("<html>502 Bad Gateway</html>", "text/html", 502);
        for (const char* path : {"/top/summary", "/api/dm-60s", "/fallback/php/tp/60.jpg", "/api/dm-lishi", "/pics/x"})
            fixture->server.set_response(QString::fromLatin1(path), failing);
        const QByteArray base = fixture->server.base_url().toUtf8();
        fixture->server.set_response(QStringLiteral("/moyuribao/apis.php"),
                                     answer(json("{'data':'" + base + "/pics/x'}")));
        fixture->server.set_response(QStringLiteral("/HPImageArchive.aspx"),
                                     answer(json("{'images':[{'url':'/pics/x'}]}")));
        QList<http_client::Request> sent;
        panel->services.start_request = observing([&](const http_client::Request& r) { sent << r; });

        panel->findChild<QPushButton*>(button)->click();
        QVERIFY(wait_for_requests());
        panel->services.start_request = {};

        QCOMPARE(sent.size(), requests);
        long total = 0;
        for (const http_client::Request& r : sent) {
            QVERIFY(r.total_timeout_ms > 0);
            QVERIFY(r.connect_timeout_ms > 0 && r.connect_timeout_ms <= r.total_timeout_ms);
            total += r.total_timeout_ms;
        }
        QVERIFY2(total <= 10000, qPrintable(QString::number(total)));
    }

    // ---- Card switch ----

    void card_switch_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("visible");
        QTest::newRow("weibo") << "weibo"
                               << "weibo";
        QTest::newRow("60s") << "60s"
                             << "60s";
        QTest::newRow("looking") << "looking"
                                 << "looking";
        QTest::newRow("reading") << "reading"
                                 << "reading";
        QTest::newRow("other value changes nothing") << "Weibo"
                                                     << "looking";
        QTest::newRow("empty value changes nothing") << ""
                                                     << "looking";
    }
    void card_switch()
    {
        QFETCH(QString, card);
        QFETCH(QString, visible);
        show_card(QStringLiteral("looking"));
        show_card(card);
        QCOMPARE(shown_card(*panel), visible);
    }

    void looking_and_reading_buttons_only_switch()
    {
        show_card(QStringLiteral("weibo"));
        panel->push_button_reading->click();
        QCOMPARE(shown_card(*panel), QStringLiteral("reading"));
        panel->push_button_looking->click();
        QCOMPARE(shown_card(*panel), QStringLiteral("looking"));
        QVERIFY(new_targets().isEmpty());
    }

    // ---- Hot search ----

    void hot_search_card_data()
    {
        QTest::addColumn<LoopbackResponse>("page");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QString>("log");  // the one log line, or its beginning
        QTest::newRow("table") << answer(read_fixture(QStringLiteral("hot_search_page.html")),
                                         "text/html; charset=utf-8")
                               << QStringLiteral("第一条") << QStringLiteral("[INFO] 获取微博信息完成");
        QTest::newRow("refused page")
            << answer("<html><head><title>403 Forbidden</title></head><body><h1>403 Forbidden</h1></body></html>",
                      "text/html", 403)
            << QStringLiteral("获取微博失败")
            << QStringLiteral("[ERROR] 获取微博信息失败,错误信息:站点拒绝了请求 (HTTP 403)");
        QTest::newRow("the words in a trending title are no refusal")
            << answer("<html><body><table><tr><td class=\"td-02\">热议 403 Forbidden</td></tr></table></body></html>",
                      "text/html")
            << QStringLiteral("热议 403 Forbidden") << QStringLiteral("[INFO] 获取微博信息完成");
        QTest::newRow("site unreachable") << LoopbackResponse{200, "", {}, 0, true} << QStringLiteral("获取微博失败")
                                          << QStringLiteral("[ERROR] 获取微博信息失败,错误信息:HTTP client: GET ");
    }
    void hot_search_card()
    {
        QFETCH(LoopbackResponse, page);
        QFETCH(QString, shows);
        QFETCH(QString, log);
        fixture->server.set_response(QStringLiteral("/top/summary"), page);
        show_card(QStringLiteral("reading"));

        panel->push_button_weibo_info->click();
        QVERIFY(wait_for_requests());

        QVERIFY2(panel->weibo_text_browser->toPlainText().contains(shows),
                 qPrintable(panel->weibo_text_browser->toPlainText()));
        QCOMPARE(shown_card(*panel), QStringLiteral("weibo"));
        const QStringList lines = new_log_lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(log), qPrintable(lines[0]));
        QVERIFY(fixture->boxes.isEmpty());
        QCOMPARE(new_targets(), QList<QByteArray>{"/top/summary?cate=realtimehot"});
    }

    // The visitor tokens go to the site, and nowhere else: not into log.log, not to the console.
    void hot_search_tokens_reach_no_log()
    {
        const QByteArray sub = "SUB-token-value-1234567890";
        const QByteArray subp = "SUBP-token-value.0987654321";
        qputenv("VANTOR_HOT_SEARCH_SUB", sub);
        qputenv("VANTOR_HOT_SEARCH_SUBP", subp);
        OutputCapture out(1);
        OutputCapture err(2);
        for (const LoopbackResponse& page :
             {answer(read_fixture(QStringLiteral("hot_search_page.html")), "text/html"),
              answer("403 Forbidden", "text/plain", 403), LoopbackResponse{200, "", {}, 0, true}}) {
            fixture->server.set_response(QStringLiteral("/top/summary"), page);
            panel->push_button_weibo_info->click();
            QVERIFY(wait_for_requests());
        }
        qunsetenv("VANTOR_HOT_SEARCH_SUB");
        qunsetenv("VANTOR_HOT_SEARCH_SUBP");
        const QList<LoopbackRequest> sent = fixture->server.requests();
        QVERIFY(sent.last().headers.value("cookie").startsWith("SUB=" + sub + "; SUBP=" + subp + "; "));
        const QByteArray log = fixture->workdir.read(QStringLiteral("log.log"));
        const QByteArray console = out.bytes() + err.bytes();
        for (const QByteArray& token : {sub, subp}) {
            QVERIFY(!log.contains(token));
            QVERIFY(!console.contains(token));
        }
    }

    void hot_search_page_without_table()
    {
        panel->weibo_text_browser->setPlainText(QStringLiteral("earlier table"));
        show_card(QStringLiteral("looking"));
        fixture->server.set_response(QStringLiteral("/top/summary"),
                                     answer("<html><body><p>no ranking</p></body></html>"));

        panel->push_button_weibo_info->click();
        QVERIFY(wait_for_requests());

        QCOMPARE(panel->weibo_text_browser->toPlainText(), QStringLiteral("earlier table"));
        QCOMPARE(shown_card(*panel), QStringLiteral("looking"));
        const QStringList log = new_log_lines();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith(QStringLiteral("[ERROR] 获取微博信息失败,错误信息:")) &&
                     log[0].size() > QStringLiteral("[ERROR] 获取微博信息失败,错误信息:").size(),
                 qPrintable(log[0]));
        QCOMPARE(fixture->boxes.size(), 1);
        QCOMPARE(fixture->boxes[0].kind, message_box::Kind::error);
        QCOMPARE(fixture->boxes[0].title, QStringLiteral("错误信息"));
        QCOMPARE(fixture->boxes[0].text, QStringLiteral("获取微博信息失败,请稍后重试"));
    }

    void hot_search_link_opens_whole()
    {
        emit panel->weibo_text_browser->anchorClicked(
            QUrl(QStringLiteral("/weibo?q=%23abc%23&t=31&band_rank=1&Refer=top")));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].toString(QUrl::FullyEncoded),
                 fixture->server.base_url() + QStringLiteral("//weibo?q=%23abc%23&t=31&band_rank=1&Refer=top"));
        QVERIFY(new_log_lines().isEmpty());
    }

    void hot_search_link_off_site_is_ignored()
    {
        qputenv("VANTOR_HOT_SEARCH_BASE", "");
        content_cards::click_textbrowser(panel, QUrl(QStringLiteral("/evil.example/x")));
        qputenv("VANTOR_HOT_SEARCH_BASE", fixture->server.base_url().toUtf8());
        QVERIFY(opened.isEmpty());
        QCOMPARE(new_log_lines().size(), 1);
        QVERIFY(fixture->boxes.isEmpty());
    }

    // ---- Sixty-second news ----

    void news_max_height_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("height");
        QTest::newRow("card width keeps its height") << QSize(362, 777) << 777;
        QTest::newRow("small picture grows") << QSize(100, 50) << 181;
        QTest::newRow("tall picture") << QSize(1080, 4000) << 1340;
    }
    void news_max_height()
    {
        QFETCH(QSize, picture);
        QFETCH(int, height);
        QCOMPARE(content_cards::news_max_height(picture), height);
    }
    void news_max_height_of_no_picture_fails()
    {
        QVERIFY_EXCEPTION_THROWN(content_cards::news_max_height(QSize(0, 0)), std::runtime_error);
    }

    void news_from_first_source()
    {
        fixture->server.set_response(QStringLiteral("/api/dm-60s"), answer(png_bytes(100, 50), "image/png"));
        fixture->server.set_response(QStringLiteral("/fallback/php/tp/60.jpg"), answer(png_bytes(7, 7), "image/jpeg"));
        show_card(QStringLiteral("reading"));

        panel->push_button_60s_news->click();
        QVERIFY(wait_for_requests());

        QCOMPARE(new_targets(), QList<QByteArray>{"/api/dm-60s"});
        QLabel* news = news_shown();
        QVERIFY(news);
        QCOMPARE(news->pixmap(Qt::ReturnByValue).size(), QSize(100, 50));
        QCOMPARE(news->maximumWidth(), 362);
        QCOMPARE(news->maximumHeight(), 181);
        QVERIFY(news->hasScaledContents());
        QCOMPARE(panel->scroll_area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(panel->scroll_area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(shown_card(*panel), QStringLiteral("60s"));
        QCOMPARE(new_log_lines(), QStringList{QStringLiteral("[INFO] 获取每天60秒读懂世界完成")});
        QVERIFY(fixture->boxes.isEmpty());
    }

    void news_falls_back_to_second_source()
    {
        fixture->server.set_response(QStringLiteral("/api/dm-60s"),
                                     answer("<html>502 Bad Gateway</html>", "text/html", 502));
        fixture->server.set_response(QStringLiteral("/fallback/php/tp/60.jpg"),
                                     answer(png_bytes(724, 1000), "image/jpeg"));

        panel->push_button_60s_news->click();
        QVERIFY(wait_for_requests());

        QCOMPARE(new_targets(), (QList<QByteArray>{"/api/dm-60s", "/fallback/php/tp/60.jpg"}));
        QLabel* news = news_shown();
        QVERIFY(news);
        QCOMPARE(news->pixmap(Qt::ReturnByValue).size(), QSize(724, 1000));
        QCOMPARE(news->maximumHeight(), 500);
        const QStringList log = new_log_lines();
        QCOMPARE(log.size(), 2);
        QVERIFY2(log[0].startsWith(QStringLiteral("[ERROR] 获取每天60秒读懂世界分支1失败,错误信息:")),
                 qPrintable(log[0]));
        QCOMPARE(log[1], QStringLiteral("[INFO] 获取每天60秒读懂世界完成"));
        QVERIFY(fixture->boxes.isEmpty());
    }

    void news_fails_on_both_sources()
    {
        fixture->server.set_response(QStringLiteral("/api/dm-60s"), answer("not a picture", "image/png"));
        fixture->server.set_response(QStringLiteral("/fallback/php/tp/60.jpg"), LoopbackResponse{200, "", {}, 0, true});
        show_card(QStringLiteral("reading"));
        QWidget* shown_before = panel->scroll_area->widget();

        panel->push_button_60s_news->click();
        QVERIFY(wait_for_requests());

        QCOMPARE(panel->scroll_area->widget(), shown_before);
        QCOMPARE(shown_card(*panel), QStringLiteral("reading"));
        const QStringList log = new_log_lines();
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0].startsWith(QStringLiteral("[ERROR] 获取每天60秒读懂世界分支1失败,错误信息:")));
        QVERIFY(log[1].startsWith(QStringLiteral("[ERROR] 获取每天60秒读懂世界失败,错误信息:")));
        QCOMPARE(fixture->boxes.size(), 1);
        QCOMPARE(fixture->boxes[0].title, QStringLiteral("错误信息"));
        QCOMPARE(fixture->boxes[0].text, QStringLiteral("获取每天60秒读懂世界失败,请稍后重试"));
    }

    // ---- Picture buttons ----

    void picture_buttons_data()
    {
        QTest::addColumn<bool>("fish");
        QTest::addColumn<QByteArray>("first_answer");
        QTest::addColumn<QList<QByteArray>>("targets");
        QTest::addColumn<QByteArray>("picture");  // what the picture's address answers
        QTest::addColumn<QString>("failure");     // empty when the viewer opens
        const QByteArray base = fixture->server.base_url().toUtf8();
        const QList<QByteArray> calendar_targets{"/moyuribao/apis.php?type=json", "/pics/moyu.png"};
        const QByteArray good = png_bytes(64, 48);
        QTest::newRow("calendar") << true << json("{'code':200,'data':'" + base + "/pics/moyu.png'}")
                                  << calendar_targets << good << QString();
        QTest::newRow("calendar answer without data")
            << true << json("{'code':200,'msg':'ok'}") << QList<QByteArray>{"/moyuribao/apis.php?type=json"} << good
            << QStringLiteral("摸鱼人日历");
        QTest::newRow("calendar answer naming a local file")
            << true << json("{'data':'file:///etc/passwd'}") << QList<QByteArray>{"/moyuribao/apis.php?type=json"}
            << good << QStringLiteral("摸鱼人日历");
        QTest::newRow("calendar answer not json")
            << true << QByteArray("<html></html>") << QList<QByteArray>{"/moyuribao/apis.php?type=json"} << good
            << QStringLiteral("摸鱼人日历");
        // No viewer opens on a picture that is not one: the error box says the picture failed.
        QTest::newRow("calendar picture empty") << true << json("{'data':'" + base + "/pics/moyu.png'}")
                                                << calendar_targets << QByteArray() << QStringLiteral("摸鱼人日历");
        QTest::newRow("calendar picture is a web page")
            << true << json("{'data':'" + base + "/pics/moyu.png'}") << calendar_targets
            << QByteArray("<html><body>404 Not Found</body></html>") << QStringLiteral("摸鱼人日历");
        // The file base ends in "/pi"; the address is glued on as it stands.
        QTest::newRow("daily picture joined without separator")
            << false << json("{'images':[{'url':'cs/th?id=OHR.x_1920x1080.jpg&rf=y','hsh':'0'}]}")
            << QList<QByteArray>{"/HPImageArchive.aspx?format=js&idx=0&n=1", "/pics/th?id=OHR.x_1920x1080.jpg&rf=y"}
            << good << QString();
        QTest::newRow("daily answer with empty images")
            << false << json("{'images':[]}") << QList<QByteArray>{"/HPImageArchive.aspx?format=js&idx=0&n=1"} << good
            << QStringLiteral("必应每日一图");
    }
    void picture_buttons()
    {
        QFETCH(bool, fish);
        QFETCH(QByteArray, first_answer);
        QFETCH(QList<QByteArray>, targets);
        QFETCH(QByteArray, picture);
        QFETCH(QString, failure);
        TempWorkdir viewer_dir;
        qputenv("VANTOR_DAILY_IMAGE_FILE_BASE", (fixture->server.base_url() + QStringLiteral("/pi")).toUtf8());
        fixture->server.set_response(
            fish ? QStringLiteral("/moyuribao/apis.php") : QStringLiteral("/HPImageArchive.aspx"),
            answer(first_answer));
        fixture->server.set_response(QStringLiteral("/pics/moyu.png"), answer(picture, "image/png"));
        fixture->server.set_response(QStringLiteral("/pics/th"), answer(picture, "image/jpeg"));
        QStringList titles;
        QByteArray shown;
        panel->services.run_viewer = [&](QDialog& dialog) {
            titles << dialog.windowTitle();
            QFile f(QStringLiteral("collection.jpg"));
            if (f.open(QIODevice::ReadOnly))
                shown = f.readAll();
        };

        if (fish)
            panel->push_button_looking_fish->click();
        else
            panel->push_button_looking_everyday->click();
        QVERIFY(wait_for_requests());
        panel->services.run_viewer = {};
        qputenv("VANTOR_DAILY_IMAGE_FILE_BASE", fixture->server.base_url().toUtf8());

        QCOMPARE(new_targets(), targets);
        const QString title = fish ? QStringLiteral("摸鱼人日历") : QStringLiteral("必应每日一图");
        if (failure.isEmpty()) {
            QCOMPARE(titles, QStringList{title});
            QCOMPARE(shown, picture);
            QVERIFY(fixture->boxes.isEmpty());
            QVERIFY(new_log_lines().isEmpty());
        } else {
            QVERIFY(titles.isEmpty());
            const QStringList log = new_log_lines();
            QCOMPARE(log.size(), 1);
            QVERIFY2(log[0].startsWith(QStringLiteral("[ERROR] 获取%1失败,错误信息:").arg(failure)),
                     qPrintable(log[0]));
            QCOMPARE(fixture->boxes.size(), 1);
            QCOMPARE(fixture->boxes[0].kind, message_box::Kind::error);
            QCOMPARE(fixture->boxes[0].title, QStringLiteral("错误信息"));
            QCOMPARE(fixture->boxes[0].text, QStringLiteral("获取%1失败,请稍后重试").arg(failure));
        }
        QVERIFY(!QFile::exists(viewer_dir.file(QStringLiteral("collection.jpg"))));
    }

    // ---- Reading buttons ----

    void reading_buttons_data()
    {
        QTest::addColumn<ReadingButton>("button");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");  // empty: the error path
        const auto row = [](const char* name, ReadingButton b, const char* target, const QByteArray& reply,
                            const QString& title, const QString& text) {
            QTest::newRow(name) << b << QString::fromLatin1(target) << reply << title << text;
        };
        row("history", ReadingButton::history, "/api/dm-lishi?date=0204",
            json("{'data':{'list':[{'lsdate':'1949-02-04','title':'A&nbsp;B'},{'lsdate':'2001-02-04','title':'C'}]}}"),
            QStringLiteral("历史上的今天"),
            QStringLiteral("【2001-02-04  距今22年】C\r\n【1949-02-04  距今74年】A B\r\n"));
        row("life", ReadingButton::life, "/api/dm-qiaomen", json("{'data':{'content':'窍门'}}"),
            QStringLiteral("生活小窍门"), QStringLiteral("窍门"));
        row("riddle", ReadingButton::riddle, "/api/dm-naowan", json("{'data':{'list':[{'quest':'Q1','result':'A1'}]}}"),
            QStringLiteral("脑筋急转弯"), QStringLiteral("问：\r\n【1】 Q1\r\n\r\n\r\n答：\r\n【1】 A1\r\n"));
        row("rainbow", ReadingButton::rainbow, "/api/dm-caihongpi", json("{'data':{'content':'彩虹'}}"),
            QStringLiteral("彩虹屁"), QStringLiteral("彩虹"));
        row("morning", ReadingButton::morning, "/api/dm-zaoan", json("{'data':{'content':'早 安\\n'}}"),
            QStringLiteral("早安心语"), QStringLiteral("早 安\n"));
        row("night", ReadingButton::night, "/api/dm-wanan", json("{'data':{'content':'晚安'}}"),
            QStringLiteral("晚安心语"), QStringLiteral("晚安"));
        row("chicken 1 reads msg without data", ReadingButton::chicken_1, "/api/dm-dujitang",
            json("{'code':200,'msg':'鸡汤'}"), QStringLiteral("毒鸡汤①"), QStringLiteral("鸡汤"));
        row("chicken 2", ReadingButton::chicken_2, "/api/dm-djtang", json("{'data':{'content':'汤'}}"),
            QStringLiteral("毒鸡汤②"), QStringLiteral("汤"));
        row("cheesy love", ReadingButton::cheesy_love, "/api/dm-saylove", json("{'data':{'content':'情话'}}"),
            QStringLiteral("土味情话"), QStringLiteral("情话"));

        row("history: bad year", ReadingButton::history, "/api/dm-lishi?date=0204",
            json("{'data':{'list':[{'lsdate':'公元前1年','title':'x'}]}}"), QStringLiteral("历史上的今天"), QString());
        row("life: not json", ReadingButton::life, "/api/dm-qiaomen", "<html>500</html>", QStringLiteral("生活小窍门"),
            QString());
        row("riddle: answer missing", ReadingButton::riddle, "/api/dm-naowan",
            json("{'data':{'list':[{'quest':'Q'}]}}"), QStringLiteral("脑筋急转弯"), QString());
        row("rainbow: content not text", ReadingButton::rainbow, "/api/dm-caihongpi", json("{'data':{'content':null}}"),
            QStringLiteral("彩虹屁"), QString());
        row("morning: data missing", ReadingButton::morning, "/api/dm-zaoan", json("{'code':404}"),
            QStringLiteral("早安心语"), QString());
        row("night: empty body", ReadingButton::night, "/api/dm-wanan", "", QStringLiteral("晚安心语"), QString());
        row("chicken 1: msg missing", ReadingButton::chicken_1, "/api/dm-dujitang", json("{'data':{'content':'x'}}"),
            QStringLiteral("毒鸡汤①"), QString());
        row("chicken 2: content missing", ReadingButton::chicken_2, "/api/dm-djtang", json("{'msg':'x','data':{}}"),
            QStringLiteral("毒鸡汤②"), QString());
        row("cheesy love: data is a list", ReadingButton::cheesy_love, "/api/dm-saylove", json("{'data':['x']}"),
            QStringLiteral("土味情话"), QString());
        // A title nested far too deep would be turned to text by a walk as deep: the answer is refused.
        row("history: a title nested 200,000 levels", ReadingButton::history, "/api/dm-lishi?date=0204",
            json("{'data':{'list':[{'lsdate':'1949-02-04','title':") + QByteArray(200000, '[') +
                QByteArray(200000, ']') + "}]}}",
            QStringLiteral("历史上的今天"), QString());
    }
    void reading_buttons()
    {
        QFETCH(ReadingButton, button);
        QFETCH(QString, target);
        QFETCH(QByteArray, reply);
        QFETCH(QString, title);
        QFETCH(QString, text);
        fixture->server.set_response(target, answer(reply));

        // Each button reaches its handler through its own slot.
        QPushButton* const buttons[] = {
            panel->push_button_reading_history,     panel->push_button_reading_life,
            panel->push_button_reading_riddle,      panel->push_button_reading_rainbow,
            panel->push_button_reading_morning,     panel->push_button_reading_night,
            panel->push_button_reading_chicken_1,   panel->push_button_reading_chicken_2,
            panel->push_button_reading_cheesy_love,
        };
        buttons[static_cast<int>(button)]->click();
        QVERIFY(wait_for_requests());

        QCOMPARE(new_targets(), QList<QByteArray>{target.toUtf8()});
        QCOMPARE(fixture->boxes.size(), 1);
        if (!text.isEmpty()) {
            QCOMPARE(fixture->boxes[0].kind, message_box::Kind::information);
            QCOMPARE(fixture->boxes[0].title, title);
            QCOMPARE(fixture->boxes[0].text.toUtf8(), text.toUtf8());
            QVERIFY(new_log_lines().isEmpty());
        } else {
            QCOMPARE(fixture->boxes[0].kind, message_box::Kind::error);
            QCOMPARE(fixture->boxes[0].title, QStringLiteral("错误信息"));
            QCOMPARE(fixture->boxes[0].text, QStringLiteral("获取%1失败,请稍后重试").arg(title));
            const QStringList log = new_log_lines();
            QCOMPARE(log.size(), 1);
            const QString prefix = QStringLiteral("[ERROR] 获取%1失败,错误信息:").arg(title);
            QVERIFY2(log[0].startsWith(prefix) && log[0].size() > prefix.size(), qPrintable(log[0]));
        }
    }

    void reading_unreachable()
    {
        qputenv("VANTOR_CONTENT_API_BASE", "http://127.0.0.1:9");
        panel->push_button_reading_cheesy_love->click();
        QVERIFY(wait_for_requests());
        qputenv("VANTOR_CONTENT_API_BASE", fixture->server.base_url().toUtf8());
        QCOMPARE(fixture->boxes.size(), 1);
        QCOMPARE(fixture->boxes[0].text, QStringLiteral("获取土味情话失败,请稍后重试"));
        QCOMPARE(new_log_lines().size(), 1);
    }

    void history_text_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("year");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("newest first")
            << json(
                   "[{'lsdate':'1949-10-01','title':'旧'},{'lsdate':'1990-10-01','title':'中'},"
                   "{'lsdate':'2010-10-01','title':'新'}]")
            << 2023
            << QByteArray("【2010-10-01  距今13年】新\r\n【1990-10-01  距今33年】中\r\n【1949-10-01  距今74年】旧\r\n");
        QTest::newRow("every &nbsp; becomes a blank")
            << json("[{'lsdate':'1912-02-12','title':'a&nbsp;b&nbsp;&nbsp;c&nbsp'}]") << 2023
            << QByteArray("【1912-02-12  距今111年】a b  c&nbsp\r\n");
        QTest::newRow("date in the following year")
            << json("[{'lsdate':'2024-02-04','title':'x'}]") << 2023 << QByteArray("【2024-02-04  距今-1年】x\r\n");
        QTest::newRow("year only") << json("[{'lsdate':'0618','title':'唐'}]") << 2023
                                   << QByteArray("【0618  距今1405年】唐\r\n");
        QTest::newRow("empty list") << QByteArray("[]") << 2023 << QByteArray();
    }
    void history_text()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, year);
        QFETCH(QByteArray, expected);
        QCOMPARE(get_content_api_info::history_text(ordered_json::parse(list.toStdString()), year).toUtf8(), expected);
    }

    void riddle_text_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("three riddles")
            << json(
                   "[{'quest':'什么门永远关不上？','result':'球门'},{'quest':'Q2','result':'A2'},"
                   "{'quest':'Q3','result':'A3'}]")
            << QByteArray(
                   "问：\r\n【1】 什么门永远关不上？\r\n【2】 Q2\r\n【3】 Q3\r\n\r\n\r\n答：\r\n"
                   "【1】 球门\r\n【2】 A2\r\n【3】 A3\r\n");
        QTest::newRow("empty list") << QByteArray("[]") << QByteArray("问：\r\n\r\n\r\n答：\r\n");
    }
    void riddle_text()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, expected);
        QCOMPARE(get_content_api_info::riddle_text(ordered_json::parse(list.toStdString())).toUtf8(), expected);
    }

    void malformed_lists_fail_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("history: not a list") << true << json("{'lsdate':'1949','title':'x'}");
        QTest::newRow("history: no title") << true << json("[{'lsdate':'1949-01-01'}]");
        QTest::newRow("history: year not a number") << true << json("[{'lsdate':'19x9-01-01','title':'t'}]");
        QTest::newRow("history: lsdate not text") << true << json("[{'lsdate':1949,'title':'t'}]");
        QTest::newRow("riddle: no quest") << false << json("[{'result':'r'}]");
        QTest::newRow("riddle: not a list") << false << json("'问'");
    }
    void malformed_lists_fail()
    {
        QFETCH(bool, history);
        QFETCH(QByteArray, list);
        const ordered_json parsed = ordered_json::parse(list.toStdString());
        bool threw = false;
        try {
            if (history)
                get_content_api_info::history_text(parsed, 2023);
            else
                get_content_api_info::riddle_text(parsed);
        } catch (const Failure&) {
            threw = true;
        }
        QVERIFY(threw);
    }
};

QTEST_MAIN(TestContentCards)
#include "test_content_cards.moc"
