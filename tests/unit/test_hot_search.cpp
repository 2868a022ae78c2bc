// The hot-search page: the request with its cookies, the cut of the first table, the restyling, and the
// links that lead from the card to the site.
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <stdexcept>
#include <vector>

#include "get_info/get_micro_blog_info.h"
#include "loopback_http_server.h"
#include "output_capture.h"
#include "platform/clock.h"
#include "util/browser_util.h"
#include "workdir.h"

using namespace get_micro_blog_info;

Q_DECLARE_METATYPE(LoopbackResponse)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

const QString sub_token = QStringLiteral("_2A25OZ-sub-token_with-digits0123456789");
const QString subp_token = QStringLiteral("0033WrSXqPxfM72-Ws9jqgMF55529P9D9W5.subp");

QString read_fixture(const QString& name)
{
    QFile f(fixture_path(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture");
    return QString::fromUtf8(f.readAll());
}

QString badge(const QString& color)
{
    return QStringLiteral(
               "background-color:%1;display: inline-block;width: 16px;height: 16px;line-height: 16px;color: #fff;"
               "border-radius: 2px;text-align: center;font: 12px/1.3 Arial,\"PingFang SC\",\"Hiragino Sans GB\","
               "\"Microsoft YaHei\",\"WenQuanYi Micro Hei\",sans-serif;")
        .arg(color);
}

QString rank_style(const QString& color)
{
    return QStringLiteral(" style=\"border-bottom:1px solid #f9f9f9;line-height:25px;color: %1;\"").arg(color);
}

const QString spacer = QStringLiteral(
    "<tr style=\"line-height:0px;\"><td></td><td><span style=\"color:white\">"
    "——————————————————————————————</span></td><td></td></tr></tbody>");

}  // namespace

class TestHotSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("VANTOR_HOT_SEARCH_SUB", sub_token.toUtf8());
        qputenv("VANTOR_HOT_SEARCH_SUBP", subp_token.toUtf8());
    }
    void cleanup() { clock_source::set_for_tests({}); }

    void cookie_text_data()
    {
        QTest::addColumn<std::vector<double>>("draws");
        QTest::addColumn<QString>("expected");
        // Exact binary fractions, so the products are exact. A has no leading zeros, so it may be short.
        QTest::newRow("draws in table order")
            << std::vector<double>{0.5, 0.25, 0.125, 0.75, 0.0625, 0.375}
            << QStringLiteral(
                   "SUB=s; SUBP=p; SINAGLOBAL=5000000000000.2500.1675998927640; _s_tentry=-; "
                   "Apache=1250000000000.7500.1675999999986; "
                   "ULV=1676000000000:2:2:2:625000000000.3750.1675999999986:1675998927646");
        QTest::newRow("bounds are exclusive")
            << std::vector<double>{0.0, 0.0, 0.9999999999999999, 0.9999999999999999, 0.0, 0.0}
            << QStringLiteral(
                   "SUB=s; SUBP=p; SINAGLOBAL=0.0.1675998927640; _s_tentry=-; "
                   "Apache=9999999999999.9999.1675999999986; "
                   "ULV=1676000000000:2:2:2:0.0.1675999999986:1675998927646");
    }
    void cookie_text()
    {
        QFETCH(std::vector<double>, draws);
        QFETCH(QString, expected);
        size_t next = 0;
        const QString cookie = build_cookie(QStringLiteral("s"), QStringLiteral("p"), 1676000000000LL, [&] {
            if (next >= draws.size())
                throw std::logic_error("more than six draws");
            return draws[next++];
        });
        QCOMPARE(cookie, expected);
        QCOMPARE(next, draws.size());
    }

    void request_carries_cookie_and_agent()
    {
        LoopbackHttpServer server;
        server.set_response(QStringLiteral("/top/summary"),
                            LoopbackResponse{200, "<table></table>", {{"Content-Type", "text/html; charset=utf-8"}}});
        qputenv("VANTOR_HOT_SEARCH_BASE", server.base_url().toUtf8());
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1676543210987LL);
        clock_source::set_for_tests([now] { return now; });

        const http_client::Response response = get_base_info();
        QCOMPARE(response.body, QByteArray("<table></table>"));

        const auto requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].target, QByteArray("/top/summary?cate=realtimehot"));
        QCOMPARE(requests[0].headers.value("user-agent"),
                 QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                            "Chrome/110.0.0.0 Safari/537.36 Edg/110.0.1587.50"));

        const QString cookie = QString::fromUtf8(requests[0].headers.value("cookie"));
        const QRegularExpression shape(QStringLiteral(
            "^SUB=(.+); SUBP=(.+); SINAGLOBAL=(\\d+)\\.(\\d+)\\.(\\d+); _s_tentry=-; Apache=(\\d+)\\.(\\d+)\\.(\\d+); "
            "ULV=(\\d+):2:2:2:(\\d+)\\.(\\d+)\\.(\\d+):(\\d+)$"));
        const auto m = shape.match(cookie);
        QVERIFY2(m.hasMatch(), qPrintable(cookie));
        QCOMPARE(m.captured(1), sub_token);
        QCOMPARE(m.captured(2), subp_token);
        const qint64 t = now.toMSecsSinceEpoch();
        QCOMPARE(m.captured(5).toLongLong(), t - 1072360);
        QCOMPARE(m.captured(8).toLongLong(), t - 14);
        QCOMPARE(m.captured(9).toLongLong(), t);
        QCOMPARE(m.captured(12), m.captured(8));
        QCOMPARE(m.captured(13).toLongLong(), t - 1072354);
        for (int a : {3, 6, 10})
            QVERIFY(m.captured(a).toLongLong() < 10000000000000LL);
        for (int b : {4, 7, 11})
            QVERIFY(m.captured(b).toLongLong() < 10000);
    }

    void any_status_is_a_response()
    {
        LoopbackHttpServer server;
        server.set_response(QStringLiteral("/top/summary"), LoopbackResponse{500, "busy", {}});
        qputenv("VANTOR_HOT_SEARCH_BASE", server.base_url().toUtf8());
        const http_client::Response response = get_base_info();
        QCOMPARE(response.status, 500L);
        QCOMPARE(response.body, QByteArray("busy"));
    }

    void failed_fetch_gives_forbidden_data()
    {
        QTest::addColumn<LoopbackResponse>("answer");
        QTest::addColumn<bool>("empty_base");
        QTest::addColumn<int>("within_ms");
        QTest::newRow("connection dropped") << LoopbackResponse{200, "", {}, 0, true} << false << 1000;
        QTest::newRow("no answer within 3 s") << LoopbackResponse{200, "late", {}, 8000} << false << 4500;
        // A body that stops half way is cut off by the 3 s wait on data (the client averages the rate over
        // a few seconds) and at the latest by the cap on the whole exchange.
        QTest::newRow("body stalls") << LoopbackResponse{200, QByteArray(4096, 'x'), {}, 0, false, 100} << false
                                     << int(total_timeout_ms) + 1000;
        QTest::newRow("no base address set") << LoopbackResponse{} << true << 1000;
    }
    void failed_fetch_gives_forbidden()
    {
        QFETCH(LoopbackResponse, answer);
        QFETCH(bool, empty_base);
        QFETCH(int, within_ms);
        LoopbackHttpServer server;
        server.set_response(QStringLiteral("/top/summary"), answer);
        qputenv("VANTOR_HOT_SEARCH_BASE", empty_base ? QByteArray() : server.base_url().toUtf8());

        QElapsedTimer timer;
        timer.start();
        OutputCapture out;
        const http_client::Response response = get_base_info();
        const QByteArray printed = out.bytes();

        QVERIFY2(timer.elapsed() < within_ms, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(response.text(), QStringLiteral("403 Forbidden"));
        QVERIFY2(printed.startsWith("Error:") && printed.endsWith("\n") && printed.count('\n') == 1, printed);
        QVERIFY(printed.size() > 7);
    }

    void card_text_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expected");
        QTest::newRow("refused") << QStringLiteral("403 Forbidden") << QStringLiteral("获取微博失败");
        QTest::newRow("forbidden inside a page with a table")
            << QStringLiteral("<html><body><table><tr><td>x</td></tr></table><p>nginx 403 Forbidden</p></body></html>")
            << QStringLiteral("获取微博失败");
        QTest::newRow("first of two tables")
            << QStringLiteral(
                   "<html><body><div><table id=\"a\"><tr><td>一</td></tr></table></div>"
                   "<table id=\"b\"><tr><td>二</td></tr></table></body></html>")
            << QStringLiteral("<table id=\"a\"><tr><td>一</td></tr></table>");
        QTest::newRow("line breaks kept, no indentation added")
            << QStringLiteral("<body><table>\n<tbody>\n<tr><td>a</td></tr>\n</tbody>\n</table></body>")
            << QStringLiteral("<table>\n<tbody>\n<tr><td>a</td></tr>\n") + spacer + QStringLiteral("\n</table>");
        QString expected = read_fixture(QStringLiteral("hot_search_card.html"));
        expected.chop(1);  // the fixture file ends with a line feed, the table does not
        QTest::newRow("saved page") << read_fixture(QStringLiteral("hot_search_page.html")) << expected;
    }
    void card_text()
    {
        QFETCH(QString, page);
        QFETCH(QString, expected);
        QCOMPARE(card_text_from_page(page), expected);
    }

    void page_without_table_fails_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("no table") << QStringLiteral("<html><body><p>table</p></body></html>");
        QTest::newRow("empty body") << QString();
        QTest::newRow("not html") << QStringLiteral("{\"ok\": -100}");
    }
    void page_without_table_fails()
    {
        QFETCH(QString, page);
        QVERIFY_EXCEPTION_THROWN(card_text_from_page(page), std::runtime_error);
    }

    void restyling_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::newRow("badge colour") << QStringLiteral("<i style=\"background-color:#ffab5a;\">")
                                      << QStringLiteral("<i style=\"") + badge("#ffab5a") + QStringLiteral("\">");
        QTest::newRow("unknown colour stays")
            << QStringLiteral("background-color:#123456;") << QStringLiteral("background-color:#123456;");
        QTest::newRow("badge words") << QStringLiteral("<i>新</i><i>热</i><i>暖</i><i>沸</i><i>爆</i><i>荐</i>")
                                     << QStringLiteral(
                                            "<i>&nbsp;新&nbsp;</i><i>&nbsp;热&nbsp;</i><i>&nbsp;暖&nbsp;</i>"
                                            "<i>&nbsp;沸&nbsp;</i><i>&nbsp;爆&nbsp;</i><i>荐</i>");

        const QString pinned = QStringLiteral(
            "<tr class=\"\">\n<td class=\"td-01\"><i class=\"icon-top\"></i></td>\n<td>\n<a>x</a>\n"
            "</td>\n<td>\n</td></tr>");
        QTest::newRow("pinned row removed")
            << QStringLiteral("<x>") + pinned + QStringLiteral("\n<y>") << QStringLiteral("<x>\n<y>");
        QTest::newRow("pinned row ends at the last </tr> of line 7")
            << QStringLiteral("a ") + pinned + QStringLiteral("</tr>tail\nnext") << QStringLiteral("a tail\nnext");
        QTest::newRow("pinned row without </tr> on line 7 stays")
            << QStringLiteral(
                   "<tr class=\"\">\n<td class=\"td-01\"><i class=\"icon-top\"></i></td>\n2\n3\n4\n5\n"
                   "</td>\n</tr>")
            << QStringLiteral(
                   "<tr class=\"\">\n<td class=\"td-01\"><i class=\"icon-top\"></i></td>\n2\n3\n4\n5\n"
                   "</td>\n</tr>");
        QTest::newRow("pinned row not at the end of its line stays")
            << QStringLiteral(
                   "<tr class=\"\"> <td class=\"td-01\"><i class=\"icon-top\"></i></td>\n2\n3\n4\n5\n6\n"
                   "</tr>")
            << QStringLiteral(
                   "<tr class=\"\"> <td class=\"td-01\"><i class=\"icon-top\"></i></td>\n2\n3\n4\n5\n6\n"
                   "</tr>");

        const QString unranked =
            QStringLiteral("<tr class=\"\">\n<td class=\"td-01 ranktop\"></td>\n3\n4\n5\n6\n7\n</td></tr>");
        QTest::newRow("unranked row removed") << QStringLiteral("<tbody>\n") + unranked + QStringLiteral("\n</table>")
                                              << QStringLiteral("<tbody>\n\n</table>");
        QTest::newRow("unranked row on seven lines stays")
            << QStringLiteral("<tr class=\"\">\n<td class=\"td-01 ranktop\"></td>\n3\n4\n5\n6\n</tr>")
            << QStringLiteral("<tr class=\"\">\n<td class=\"td-01 ranktop\"></td>\n3\n4\n5\n6\n</tr>");
        QTest::newRow("ranked row is not an unranked row")
            << QStringLiteral("<tr class=\"\">\n<td class=\"td-01 ranktop ranktop52\"></td>\n3\n4\n5\n6\n7\n</tr>")
            << QStringLiteral("<tr class=\"\">\n<td class=\"td-01 ranktop ranktop52\"></td>\n3\n4\n5\n6\n7\n</tr>");

        QTest::newRow("picture up to the last \"> of its line")
            << QStringLiteral("<span>9</span><img src=\"a.png\" alt=\"\"> after\n<img src=\"b\">x\"> end")
            << QStringLiteral("<span>9</span> after\n end");

        QTest::newRow("ranktop3") << QStringLiteral("<td class=\"td-01 ranktop ranktop3\">")
                                  << QStringLiteral("<td class=\"td-01 ranktop ranktop3\"") + rank_style("#f26d5f") +
                                         QStringLiteral(">");
        QTest::newRow("ranktop4") << QStringLiteral("<td class=\"td-01 ranktop ranktop4\">")
                                  << QStringLiteral("<td class=\"td-01 ranktop ranktop4\"") + rank_style("#ff8200") +
                                         QStringLiteral(">");
        QTest::newRow("ranktop10 styled once")
            << QStringLiteral("<td class=\"td-01 ranktop ranktop10\">")
            << QStringLiteral("<td class=\"td-01 ranktop ranktop10\"") + rank_style("#ff8200") + QStringLiteral(">");
        QTest::newRow("ranktop50") << QStringLiteral("<td class=\"td-01 ranktop ranktop50\">")
                                   << QStringLiteral("<td class=\"td-01 ranktop ranktop50\"") + rank_style("#ff8200") +
                                          QStringLiteral(">");
        QTest::newRow("ranktop51 unstyled") << QStringLiteral("<td class=\"td-01 ranktop ranktop51\">")
                                            << QStringLiteral("<td class=\"td-01 ranktop ranktop51\">");

        const QString cell = QStringLiteral(" style=\"border-bottom:1px solid #f9f9f9;line-height:25px;\"");
        QTest::newRow("title and badge cells")
            << QStringLiteral("<td class=\"td-02\"></td><td class=\"td-03\"></td>")
            << QStringLiteral("<td class=\"td-02\"") + cell + QStringLiteral("></td><td class=\"td-03\"") + cell +
                   QStringLiteral("></td>");
        QTest::newRow("links") << QStringLiteral("<a href=\"/w?q=1&amp;t=2\" target=\"_blank\">")
                               << QStringLiteral(
                                      "<a href=\"/w?q=1&amp;t=2\" target=\"_blank\" "
                                      "style=\"text-decoration:none;color:#0078b6;\">");
        QTest::newRow("header") << QStringLiteral("<th class=\"th-02\">")
                                << QStringLiteral("<th class=\"th-02\" style=\"width:1000px;min-width:1000px;\">");
        QTest::newRow("one spacer per table body")
            << QStringLiteral("<tbody></tbody><tbody><tr></tr></tbody>")
            << QStringLiteral("<tbody>") + spacer + QStringLiteral("<tbody><tr></tr>") + spacer;
    }
    void restyling()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(change_css(input), expected);
    }

    void link_targets_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opened");
        QTest::newRow("search link with several parameters")
            << QStringLiteral("https://s.weibo.com") << QStringLiteral("/weibo?q=%23abc%23&t=31&band_rank=1&Refer=top")
            << QStringLiteral("https://s.weibo.com//weibo?q=%23abc%23&t=31&band_rank=1&Refer=top") << true;
        QTest::newRow("link without leading slash")
            << QStringLiteral("https://s.weibo.com") << QStringLiteral("weibo?q=x")
            << QStringLiteral("https://s.weibo.com/weibo?q=x") << true;
        QTest::newRow("plain http site") << QStringLiteral("http://127.0.0.1:8080") << QStringLiteral("a?b=1&c=2")
                                         << QStringLiteral("http://127.0.0.1:8080/a?b=1&c=2") << true;
        QTest::newRow("empty base makes a scheme-less address")
            << QString() << QStringLiteral("/evil.example/x") << QStringLiteral("//evil.example/x") << false;
        QTest::newRow("empty base with a javascript link")
            << QString() << QStringLiteral("javascript:alert(1)") << QStringLiteral("/javascript:alert(1)") << false;
        QTest::newRow("base without scheme") << QStringLiteral("s.weibo.com") << QStringLiteral("/weibo")
                                             << QStringLiteral("s.weibo.com//weibo") << false;
    }
    void link_targets()
    {
        QFETCH(QString, base);
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, opened);
        const QString built = browser_util::hot_search_target(base, QUrl(link));
        QCOMPARE(built, target);
        QCOMPARE(browser_util::is_hot_search_link(QUrl(built), QUrl(base)), opened);
    }

    void hot_search_host_check_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https on the site") << QStringLiteral("https://s.weibo.com/weibo?q=1") << true;
        QTest::newRow("http on the site") << QStringLiteral("http://S.Weibo.com/weibo") << true;
        QTest::newRow("other scheme") << QStringLiteral("ftp://s.weibo.com/weibo") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("look-alike host") << QStringLiteral("https://s.weibo.com.evil.example/") << false;
        QTest::newRow("user info") << QStringLiteral("https://s.weibo.com@evil.example/") << false;
        QTest::newRow("other port") << QStringLiteral("https://s.weibo.com:8443/") << false;
    }
    void hot_search_host_check()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(browser_util::is_hot_search_link(QUrl(url), QUrl(QStringLiteral("https://s.weibo.com"))), accepted);
    }

    void opener_receives_whole_query()
    {
        QList<QUrl> opened;
        browser_util::set_opener_for_tests([&](const QUrl& url) { opened << url; });
        browser_util::open_url(QStringLiteral("https://s.weibo.com//weibo?q=%23abc%23&t=31&band_rank=1&Refer=top"));
        browser_util::set_opener_for_tests({});
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].toString(QUrl::FullyEncoded),
                 QStringLiteral("https://s.weibo.com//weibo?q=%23abc%23&t=31&band_rank=1&Refer=top"));
        const QUrlQuery query(opened[0]);
        QCOMPARE(query.queryItems().size(), 4);
        QCOMPARE(query.queryItemValue(QStringLiteral("Refer")), QStringLiteral("top"));
    }
};

QTEST_MAIN(TestHotSearch)
#include "test_hot_search.moc"
