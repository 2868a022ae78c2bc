// What a card button asked for comes later than the click: its request is answered, then the answer is
// prepared on a worker thread. The panel shows it only while the user is still where they clicked: not
// after they chose another card, not once the panel has begun to quit; and a second click while the
// answer is prepared starts nothing. Each row uses a panel of its own, against answers served late on
// 127.0.0.1; boxes and the viewer are recorded instead of shown.
#include <QDialog>
#include <QScrollArea>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

#include "module/content_cards.h"
#include "my_pyqt_form.h"
#include "output_capture.h"
#include "panel_fixture.h"
#include "platform/http_client.h"
#include "util/show_image_util.h"
#include "util/worker_answer.h"

namespace {

LoopbackResponse late(const QByteArray& body, const QByteArray& type, int delay_ms = 300)
{
    LoopbackResponse r;
    r.body = body;
    r.headers = {{"Content-Type", type}};
    r.delay_ms = delay_ms;
    return r;
}

// A hot-search page of `rows` ranked rows.
QByteArray ranking_page(int rows)
{
    QByteArray page =
        "<html><body><table>\n<thead>\n<tr class=\"thead_tr\">\n<th class=\"th-02\">关键词</th>\n</tr>\n"
        "</thead>\n<tbody>\n";
    for (int i = 1; i <= rows; ++i)
        page += "<tr class=\"\">\n<td class=\"td-01 ranktop ranktop" + QByteArray::number(i % 51) + "\">" +
                QByteArray::number(i) + "</td>\n<td class=\"td-02\"><a href=\"/weibo?q=t" + QByteArray::number(i) +
                "\" target=\"_blank\">话题" + QByteArray::number(i) + "</a></td>\n</tr>\n";
    return page + "</tbody>\n</table></body></html>";
}

}  // namespace

class TestLateAnswers : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelFixture> fixture;
    MyPyQtForm* panel = nullptr;
    QStringList viewers;
    qint64 log_start = 0;

    QStringList new_log_lines() const
    {
        return log_messages(fixture->workdir.read(QStringLiteral("log.log")), log_start);
    }

private slots:
    void init()
    {
        fixture = std::make_unique<PanelFixture>(QDateTime(QDate(2023, 2, 4), QTime(10, 10)));
        LoopbackHttpServer& server = fixture->server;
        const QByteArray base = server.base_url().toUtf8();
        for (const char* variable : {"VANTOR_WEATHER_PAGE_BASE", "VANTOR_CONTENT_API_BASE", "VANTOR_HOT_SEARCH_BASE",
                                     "VANTOR_CALENDAR_IMAGE_API_BASE", "VANTOR_NEWS_IMAGE_FALLBACK_BASE",
                                     "VANTOR_DAILY_IMAGE_API_BASE", "VANTOR_DAILY_IMAGE_FILE_BASE"})
            qputenv(variable, base);
        server.set_response(QStringLiteral("/top/summary"), late(ranking_page(30), "text/html; charset=utf-8"));
        server.set_response(QStringLiteral("/api/dm-60s"), late(png_bytes(400, 600), "image/png"));
        server.set_response(QStringLiteral("/api/dm-caihongpi"),
                            late("{\"data\":{\"content\":\"彩虹\"}}", "application/json"));
        server.set_response(QStringLiteral("/moyuribao/apis.php"),
                            late("{\"data\":\"" + base + "/pics/moyu.png\"}", "application/json"));
        server.set_response(QStringLiteral("/pics/moyu.png"), late(png_bytes(64, 48), "image/png", 0));
        viewers.clear();
        fixture->services.run_viewer = [this](QDialog& dialog) { viewers << dialog.windowTitle(); };
        panel = &fixture->start_panel(PanelFixture::shown);
        log_start = fixture->workdir.read(QStringLiteral("log.log")).size();
    }
    void cleanup() { fixture.reset(); }

    // The answer comes 300 ms after the click; meanwhile the user clicks another card button, or the
    // panel starts to quit. Nothing of that click shows then: not its card, not its box or viewer.
    void a_late_answer_is_dropped_data()
    {
        QTest::addColumn<QString>("tab");     // the card button clicked first (empty: none)
        QTest::addColumn<QString>("button");  // the click whose answer comes late
        QTest::addColumn<QString>("what");    // how the log names what the click fetches
        QTest::addColumn<bool>("quit");       // meanwhile: quitting, else another card chosen
        for (const bool quit : {false, true}) {
            const char* meanwhile = quit ? ", then the panel quits" : ", then another card";
            QTest::addRow("hot search%s", meanwhile) << QString() << "push_button_weibo_info"
                                                     << "微博信息" << quit;
            QTest::addRow("news picture%s", meanwhile) << QString() << "push_button_60s_news"
                                                       << "每天60秒读懂世界" << quit;
            QTest::addRow("reading box%s", meanwhile) << "push_button_reading"
                                                      << "push_button_reading_rainbow"
                                                      << "彩虹屁" << quit;
            QTest::addRow("calendar viewer%s", meanwhile) << "push_button_looking"
                                                          << "push_button_looking_fish"
                                                          << "摸鱼人日历" << quit;
        }
    }
    void a_late_answer_is_dropped()
    {
        QFETCH(QString, tab);
        QFETCH(QString, button);
        QFETCH(QString, what);
        QFETCH(bool, quit);
        panel->weibo_text_browser->setPlainText(QStringLiteral("earlier table"));
        QWidget* news_before = panel->scroll_area->widget();
        if (!tab.isEmpty())
            panel->findChild<QPushButton*>(tab)->click();
        auto* pushed = panel->findChild<QPushButton*>(button);
        QVERIFY(pushed);

        pushed->click();
        QVERIFY(content_cards::request_in_flight(pushed));
        QString card_after;
        if (quit) {
            panel->quit_before();
            card_after = shown_card(*panel);
        } else {
            QPushButton* other =
                tab == QLatin1String("push_button_reading") ? panel->push_button_looking : panel->push_button_reading;
            other->click();
            card_after = shown_card(*panel);
        }
        QVERIFY(wait_for_requests());

        QVERIFY(fixture->boxes.isEmpty());
        QVERIFY(viewers.isEmpty());
        QCOMPARE(panel->weibo_text_browser->toPlainText(), QStringLiteral("earlier table"));
        QCOMPARE(panel->scroll_area->widget(), news_before);
        QCOMPARE(shown_card(*panel), card_after);
        QVERIFY(!content_cards::request_in_flight(pushed));
        const QStringList log = new_log_lines();
        QVERIFY2(log.filter(QStringLiteral("完成")).filter(what).isEmpty(), qPrintable(log.join('\n')));
        const QStringList dropped = log.filter(QStringLiteral("%1到达时已切换了卡片, 不再显示").arg(what));
        QCOMPARE(dropped.size(), quit ? 0 : 1);
    }

    // The page is large (40,000 rows): its preparation takes a while after the request has ended. A
    // second click on the button then starts nothing, and the one answer is shown once, capped to 100
    // rows with the note of those left out.
    void a_second_click_while_the_answer_is_prepared_starts_nothing()
    {
        fixture->server.set_response(QStringLiteral("/top/summary"),
                                     late(ranking_page(40000), "text/html; charset=utf-8", 0));
        const int requests_before = fixture->server.requests().size();
        panel->push_button_weibo_info->click();
        while (http_client::requests_in_flight() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY2(worker_answer::in_flight() > 0, "the page was prepared before the test could click again");
        QVERIFY(content_cards::request_in_flight(panel->push_button_weibo_info));
        panel->push_button_weibo_info->click();
        QVERIFY(wait_for_requests());

        QCOMPARE(fixture->server.requests().size(), requests_before + 1);
        QCOMPARE(new_log_lines(), QStringList{QStringLiteral("[INFO] 获取微博信息完成")});
        const QString shown = panel->weibo_text_browser->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("话题100")) && !shown.contains(QStringLiteral("话题101")),
                 qPrintable(shown.right(300)));
        QVERIFY(shown.contains(QStringLiteral("另有39900条未显示")));
        QCOMPARE(shown_card(*panel), QStringLiteral("weibo"));
    }
};

QTEST_MAIN(TestLateAnswers)
#include "test_late_answers.moc"
