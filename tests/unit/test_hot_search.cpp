// The hot-search page: the request with its cookies, the cut of the first table, the restyling, and the
// links that lead from the card to the site.
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest>
#include <stdexcept>
#include <vector>

#include "fetched.h"
#include "former_restyling.h"
#include "get_info/get_micro_blog_info.h"
#include "loopback_http_server.h"
#include "my_pyqt/offline_text_browser.h"
#include "open_watcher.h"
#include "output_capture.h"
#include "platform/clock.h"
#include "util/browser_util.h"
#include "workdir.h"

using namespace get_micro_blog_info;
using namespace former_restyling;

Q_DECLARE_METATYPE(LoopbackResponse)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

const QString sub_token = QStringLiteral("_2A25OZ-sub-token_with-digits0123456789");
const QString subp_token = QStringLiteral("0033WrSXqPxfM72-Ws9jqgMF55529P9D9W5.subp");

// The page as the card's button asks for it: the request started alongside the event loop, its outcome
// read by get_base_info.
http_client::Response base_info()
{
    return get_base_info(fetched([] { return page_request(hot_search_page_url()); }));
}

QString read_fixture(const QString& name)
{
    QFile f(fixture_path(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture");
    return QString::fromUtf8(f.readAll());
}

// A ranking table laid out as the site lays it out (see the saved page), as long as asked: every tenth row
// pinned, every tenth an advertisement without a rank, the others ranked 0 to 60, with pictures on five of
// their lines (one of them holding two). No picture or row repeats another. expected is the restyled table,
// written out line by line; it holds when the line ends are line feeds.
struct RankingTable {
    QString input;
    QString expected;
    int removals = 0;  // rows and pictures that the restyling deletes
};

RankingTable ranking_table(int rows, const QString& eol = QStringLiteral("\n"))
{
    static const char* const colors[] = {"#bd0000", "#ff3852", "#ffab5a", "#ff9406", "#f86400", "#123456"};
    static const QString words[] = {QStringLiteral("新"), QStringLiteral("热"), QStringLiteral("暖"),
                                    QStringLiteral("沸"), QStringLiteral("爆"), QStringLiteral("荐")};
    RankingTable table;
    QStringList in;
    QStringList out;
    const auto line = [&](const QString& text, const QString& restyled) {
        in << text;
        out << restyled;
    };
    const auto same = [&](const QString& text) { line(text, text); };

    same(QStringLiteral("<table>"));
    same(QStringLiteral("<thead>"));
    same(QStringLiteral("<tr class=\"thead_tr\">"));
    same(QStringLiteral("<th class=\"th-01\">序号</th>"));
    line(QStringLiteral("<th class=\"th-02\">关键词</th>"),
         QStringLiteral("<th class=\"th-02\" style=\"width:1000px;min-width:1000px;\">关键词</th>"));
    same(QStringLiteral("<th class=\"th-03\"></th>"));
    same(QStringLiteral("</tr>"));
    same(QStringLiteral("</thead>"));
    same(QStringLiteral("<tbody>"));
    for (int i = 0; i < rows; ++i) {
        const QString n = QString::number(i);
        if (i % 10 == 0) {
            in << QStringLiteral("<tr class=\"\">")
               << QStringLiteral("<td class=\"td-01\"><i class=\"icon-top\"></i></td>")
               << QStringLiteral("<td class=\"td-02\">")
               << QStringLiteral(
                      "<a href=\"/weibo?q=%23top%1%23&amp;Refer=top\" target=\"_blank\">置顶%1</a>"
                      "<img src=\"/img/top%1.png\" alt=\"\">")
                      .arg(n)
               << QStringLiteral("</td>")
               << QStringLiteral(
                      "<td class=\"td-03\"><i class=\"icon-txt\" style=\"background-color:#bd0000;\">爆</i></td>")
               << QStringLiteral("</tr>");
            out << QString();  // the row goes, the line feeds around it stay
            ++table.removals;
        } else if (i % 10 == 5) {
            in << QStringLiteral("<tr class=\"\">") << QStringLiteral("<td class=\"td-01 ranktop\"></td>")
               << QStringLiteral("<td class=\"td-02\">")
               << QStringLiteral("<a href=\"/weibo?q=ad%1&amp;Refer=top\" target=\"_blank\">推广%1</a>").arg(n)
               << QStringLiteral("<span></span><img src=\"/img/ad%1.png\" alt=\"\">").arg(n) << QStringLiteral("</td>")
               << QStringLiteral(
                      "<td class=\"td-03\"><i class=\"icon-txt\" style=\"background-color:#f86400;\">荐</i></td>")
               << QStringLiteral("</tr>");
            out << QString();
            ++table.removals;
        } else {
            const int rank = i % 61;
            const QString r = QString::number(rank);
            const QString color = QLatin1String(colors[i % 6]);
            const QString word = words[i % 6];
            const bool badge_known = i % 6 < 5;
            same(QStringLiteral("<tr class=\"\">"));
            line(QStringLiteral("<td class=\"td-01 ranktop ranktop%1\">%1</td>").arg(r),
                 QStringLiteral("<td class=\"td-01 ranktop ranktop%1\"%2>%1</td>")
                     .arg(r, rank > 50   ? QString()
                             : rank <= 3 ? rank_style(QStringLiteral("#f26d5f"))
                                         : rank_style(QStringLiteral("#ff8200"))));
            line(QStringLiteral("<td class=\"td-02\"><img src=\"/img/t%1.png\" alt=\"\">").arg(n),
                 QStringLiteral("<td class=\"td-02\"") + cell_style + QStringLiteral(">"));
            line(QStringLiteral("<a href=\"/weibo?q=%23t%1%23&amp;t=31&amp;Refer=top\" target=\"_blank\">话题%1</a>")
                     .arg(n),
                 QStringLiteral("<a href=\"/weibo?q=%23t%1%23&amp;t=31&amp;Refer=top\" target=\"_blank\"%2>话题%1</a>")
                     .arg(n, link_style));
            line(QStringLiteral("<span> %1</span><img src=\"/img/hot%2.png\" alt=\"\">").arg(1000 + i * 7).arg(n),
                 QStringLiteral("<span> %1</span>").arg(1000 + i * 7));
            line(QStringLiteral("<img src=\"/img/live%1.png\" alt=\"\"><img src=\"/img/new%1.png\" alt=\"\">").arg(n),
                 QString());
            line(QStringLiteral("<img src=\"/img/v%1.gif\">").arg(n), QString());
            same(QStringLiteral("</td>"));
            line(QStringLiteral("<td class=\"td-03\"><i class=\"icon-txt\" style=\"background-color:%1;\">%2</i>"
                                "<img src=\"/img/b%3.png\"></td>")
                     .arg(color, word, n),
                 QStringLiteral("<td class=\"td-03\"%1><i class=\"icon-txt\" style=\"%2\">%3</i></td>")
                     .arg(cell_style, badge_known ? badge(color) : QStringLiteral("background-color:%1;").arg(color),
                          badge_known ? QStringLiteral("&nbsp;%1&nbsp;").arg(word) : word));
            same(QStringLiteral("</tr>"));
            table.removals += 5;
        }
    }
    line(QStringLiteral("</tbody>"), spacer);
    same(QStringLiteral("</table>"));
    table.input = in.join(eol);
    table.expected = out.join(QLatin1Char('\n'));
    return table;
}

// Where two long texts part, for a failure message that fits on a screen.
QByteArray first_difference(const QString& actual, const QString& expected)
{
    int at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return QStringLiteral("texts part at %1: \"%2\" instead of \"%3\"")
        .arg(at)
        .arg(actual.mid(at, 80), expected.mid(at, 80))
        .toUtf8();
}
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

        const http_client::Response response = base_info();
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
        const http_client::Response response = base_info();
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
        const http_client::Response response = base_info();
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
        QTest::newRow("refused, with the line end of a plain-text answer")
            << QStringLiteral("403 Forbidden\r\n") << QStringLiteral("获取微博失败");
        // Only a body that is nothing but the words is a refusal: a trending title may hold them.
        QTest::newRow("the words inside a page with a table")
            << QStringLiteral("<html><body><table><tr><td>测试 403 Forbidden 页面</td></tr></table></body></html>")
            << QStringLiteral("<table><tr><td>测试 403 Forbidden 页面</td></tr></table>");
        QTest::newRow("first of two tables")
            << QStringLiteral(
                   "<html><body><div><table id=\"a\"><tr><td>一</td></tr></table></div>"
                   "<table id=\"b\"><tr><td>二</td></tr></table></body></html>")
            << QStringLiteral("<table id=\"a\"><tr><td>一</td></tr></table>");
        QTest::newRow("line breaks kept, no indentation added")
            << QStringLiteral("<body><table>\n<tbody>\n<tr><td>a</td></tr>\n</tbody>\n</table></body>")
            << QStringLiteral("<table>\n<tbody>\n<tr><td>a</td></tr>\n") + spacer + QStringLiteral("\n</table>");
        // The parser keeps up to 255 levels of nesting; the walk to the first table goes down and back up them.
        const QString open = QStringLiteral("<div>").repeated(200);
        const QString close = QStringLiteral("</div>").repeated(200);
        QTest::newRow("table inside deeply nested blocks")
            << QStringLiteral("<html><body>") + open + QStringLiteral("<table id=\"d\"><tr><td>深</td></tr></table>") +
                   close + QStringLiteral("</body></html>")
            << QStringLiteral("<table id=\"d\"><tr><td>深</td></tr></table>");
        QTest::newRow("table after deeply nested blocks")
            << QStringLiteral("<html><body>") + open + QStringLiteral("x") + close +
                   QStringLiteral("<table id=\"e\"><tr><td>后</td></tr></table></body></html>")
            << QStringLiteral("<table id=\"e\"><tr><td>后</td></tr></table>");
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

    // The card shows at most 100 rows of the table, and says how many it left out, whatever the page
    // holds: the ranking rows counted after the head, the spacer row kept as the table's last.
    void card_caps_its_rows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("note");  // empty: no note
        QTest::newRow("the live page's 50") << 50 << 50 << QString();
        QTest::newRow("exactly 100") << 100 << 100 << QString();
        QTest::newRow("101") << 101 << 100 << QStringLiteral("另有1条未显示");
        QTest::newRow("20,000") << 20000 << 100 << QStringLiteral("另有19900条未显示");
    }
    void card_caps_its_rows()
    {
        QFETCH(int, rows);
        QFETCH(int, shown);
        QFETCH(QString, note);
        QString page = QStringLiteral(
            "<html><body><table>\n<thead>\n<tr class=\"thead_tr\">\n<th class=\"th-02\">关键词</th>\n</tr>\n"
            "</thead>\n<tbody>\n");
        for (int i = 1; i <= rows; ++i)
            page += QStringLiteral(
                        "<tr class=\"\">\n<td class=\"td-01 ranktop ranktop%1\">%1</td>\n<td class=\"td-02\">"
                        "<a href=\"/weibo?q=t%1\" target=\"_blank\">话题%1</a></td>\n</tr>\n")
                        .arg(i);
        page += QStringLiteral("</tbody>\n</table></body></html>");

        const QString card = card_text_from_page(page);

        // The card as the browser reads it: the head's row, the rows shown, the note and the spacer.
        QTextBrowser browser;
        browser.setHtml(card);
        const QString text = browser.toPlainText();
        QVERIFY2(text.contains(QStringLiteral("话题%1").arg(shown)), qPrintable(text.right(200)));
        QVERIFY(!text.contains(QStringLiteral("话题%1").arg(shown + 1)));
        QCOMPARE(card.count(QStringLiteral("<a href=")), shown);
        if (note.isEmpty()) {
            QVERIFY(!text.contains(QStringLiteral("未显示")));
        } else {
            QVERIFY2(text.contains(note), qPrintable(text.right(200)));
            QVERIFY(card.indexOf(note) > card.lastIndexOf(QStringLiteral("话题%1").arg(shown)));
        }
        QVERIFY(card.endsWith(QStringLiteral(
            "<tr style=\"line-height:0px;\"><td></td><td><span style=\"color:white\">——————————————————————————————"
            "</span></td><td></td></tr></tbody>\n</table>")));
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

        QTest::newRow("title and badge cells")
            << QStringLiteral("<td class=\"td-02\"></td><td class=\"td-03\"></td>")
            << QStringLiteral("<td class=\"td-02\"") + cell_style + QStringLiteral("></td><td class=\"td-03\"") +
                   cell_style + QStringLiteral("></td>");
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

    // The one-pass restyling gives the former rule's text byte for byte, on saved and generated tables
    // and on the shapes that the removal rules have to tell apart. None of these repeats a matched text
    // inside another match; where_former_rule_differs shows what happens when one does.
    void agrees_with_former_rule_data()
    {
        QTest::addColumn<QString>("input");
        const QString page = read_fixture(QStringLiteral("hot_search_page.html"));
        QTest::newRow("saved page, its table") << first_table_html(page);
        QTest::newRow("saved page, whole") << page;
        QTest::newRow("restyled card, again") << read_fixture(QStringLiteral("hot_search_card.html"));
        QTest::newRow("generated table") << ranking_table(400).input;
        QTest::newRow("generated table, CR LF line ends") << ranking_table(400, QStringLiteral("\r\n")).input;
        QTest::newRow("generated table on one line") << ranking_table(400, QString()).input;
        QTest::newRow("generated table, rows twice as tall") << ranking_table(100, QStringLiteral("\n\n")).input;

        const QString icon = QStringLiteral("<td class=\"td-01\"><i class=\"icon-top\"></i></td>");
        const QString ad = QStringLiteral("<td class=\"td-01 ranktop\"></td>");
        // A row of the given number of lines, told apart from every other row by its name.
        const auto row = [](const QString& second_line, int lines, const QString& name) {
            QString text = QStringLiteral("<tr class=\"\">\n") + second_line + QLatin1Char('\n');
            for (int k = 3; k < lines; ++k)
                text += QStringLiteral("<td>%1.%2</td>\n").arg(name).arg(k);
            return text + QStringLiteral("</tr>");
        };
        QTest::newRow("rows on other line counts")
            << QStringList{row(icon, 6, "a"), row(icon, 7, "b"), row(icon, 8, "c"),
                           row(ad, 7, "d"),   row(ad, 8, "e"),   row(ad, 9, "f")}
                   .join(QLatin1Char('\n'));
        QTest::newRow("rows back to back on a shared line")
            << row(icon, 7, "a") + row(icon, 7, "b") + QStringLiteral(" x ") + row(ad, 8, "c") + row(ad, 8, "d");
        QTest::newRow("text around rows, several </tr> on the last line")
            << QStringLiteral("lead ") + row(icon + icon, 7, "a") + QStringLiteral(" mid </tr> tail\nlead ") +
                   row(ad + ad, 8, "b") + QStringLiteral("</tr></tr>\nend");
        QTest::newRow("row opening inside a row")
            << QStringLiteral("<tr class=\"\">\n") + icon + QStringLiteral("\n<td>1</td><tr class=\"\">\n") + icon +
                   QStringLiteral("\n<td>2</td>\n<td>3</td>\n</tr>\n<td>4</td>\n<td>5</td></tr>\n") + row(ad, 8, "z");
        QTest::newRow("pinned row holding an unranked row") << QStringLiteral("<tr class=\"\">\n") + icon +
                                                                   QStringLiteral("\n<tr class=\"\">\n") + ad +
                                                                   QStringLiteral("\n3\n4\n</tr>\n6\n7\n8\n</tr>");
        QTest::newRow("rows cut short by the end of the text")
            << row(icon, 7, "a") + QLatin1Char('\n') + row(icon, 7, "b").left(60);
        QTest::newRow("row opener at the very end") << row(icon, 7, "a") + QStringLiteral("\n<tr class=\"\">");

        QTest::newRow("pictures") << QStringLiteral(
            "<img src\">\n<img src=\"a\" alt=\"\">x\">y\n<img src\n\"><img src=\"b\">\n<img src<img src=\"c\">\n"
            "a<img src=\"d\">\r\n<img src=\"e\"\n>\"\n<img src=\"f\"><img src=\"g\"><img src=\"h\"\n"
            "<img SRC=\"i\">\n<img  src=\"j\">");
        QTest::newRow("long line of unclosed pictures")
            << QStringLiteral("<img src=\"x\" ").repeated(2000) + QStringLiteral("\n<img src=\"y\">");

        QString ranks;
        for (int i = 0; i <= 60; ++i)
            ranks += QStringLiteral("<td class=\"td-01 ranktop ranktop%1\">\n").arg(i);
        for (const char* odd : {"00", "01", "007", "050", "100", "5a", "", "3 ", "\n\""})
            ranks += QStringLiteral("<td class=\"td-01 ranktop ranktop%1\">\n").arg(QLatin1String(odd));
        ranks += QStringLiteral("class=\"td-01 ranktop ranktopclass=\"td-01 ranktop ranktop4\"");
        QTest::newRow("rank cells") << ranks;
        QTest::newRow("badges") << QStringLiteral(
            ">新<>热<>暖<>沸<>爆<>荐<>>新<<>新>\nbackground-color:#bd0000;background-color:#ff3852;"
            "background-color:#ffab5a;background-color:#ff9406;background-color:#f86400;"
            "background-color:#BD0000;background-color:background-color:#bd0000;background-color:#bd0000");
        QTest::newRow("cells, links, header, table bodies") << QStringLiteral(
            "class=\"td-02\"class=\"td-03\"target=\"_blank\"class=\"th-02\"</tbody></tbody>class=\"td-0"
            "target=\"_blank</tbody");
        QTest::newRow("empty") << QString();
        QTest::newRow("line feeds only") << QStringLiteral("\n\n\n\n\n\n\n\n\n");
    }
    void agrees_with_former_rule()
    {
        QFETCH(QString, input);
        const QString restyled = change_css(input);
        const QString former = former_change_css(input);
        QVERIFY2(restyled == former, first_difference(restyled, former));
    }

    // Random texts made of the pieces that the removal rules look for: the one-pass scans delete exactly
    // the spans that the rules' regular expressions find.
    void random_texts_lose_what_the_patterns_match()
    {
        const QStringList pieces = {
            QStringLiteral("<tr class=\"\">\n"),
            QStringLiteral("<tr class=\"\">\n<td class=\"td-01\"><i class=\"icon-top\">\n"),
            QStringLiteral("<tr class=\"\">\n<td class=\"td-01 ranktop\">\n"),
            QStringLiteral("<tr class=\"\">"),
            QStringLiteral("\n"),
            QStringLiteral("\r\n"),
            QStringLiteral("<td class=\"td-01\"><i class=\"icon-top\">\n"),
            QStringLiteral("<td class=\"td-01\"><i class=\"icon-top\">"),
            QStringLiteral("<td class=\"td-01 ranktop\"\n"),
            QStringLiteral("<td class=\"td-01 ranktop\""),
            QStringLiteral("x\n"),
            QStringLiteral("</tr>"),
            QStringLiteral("</tr>\n"),
            QStringLiteral("<img src"),
            QStringLiteral("\">"),
            QStringLiteral("<img src=\"p\">"),
            QStringLiteral("class=\"td-01 ranktop ranktop"),
            QStringLiteral("1"),
            QStringLiteral("0"),
            QStringLiteral("\""),
            QStringLiteral(">新<"),
            QStringLiteral("background-color:#bd0000;"),
            QStringLiteral("</tbody>"),
        };
        QRandomGenerator random(20240611);
        for (int round = 0; round < 4000; ++round) {
            QString text;
            for (int i = random.bounded(1, 80); i > 0; --i)
                text += pieces[random.bounded(pieces.size())];
            const QString restyled = change_css(text);
            const QString expected = former_change_css(text, true);
            if (restyled != expected)
                QFAIL(QByteArray("round ") + QByteArray::number(round) + ": \"" + text.toUtf8() +
                      "\": " + first_difference(restyled, expected));
        }
    }

    // The former rule deleted each matched text wherever it occurred, one text after the other. When a
    // text matched earlier also occurs inside or at the start of a later match, it was cut out of that match
    // first, and what was left of the later match no longer occurred and stayed. Deleting one text could
    // also join the text around it into another occurrence of a later one, which then went as well. The
    // one-pass rules delete exactly the matches. A text that is not valid UTF-16 made the former patterns
    // match nothing at all.
    void where_former_rule_differs_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("restyled");
        QTest::addColumn<QString>("former");
        QTest::newRow("picture at the start of a later line's pictures")
            << QStringLiteral("<img src=\"a\">\n<img src=\"a\"><img src=\"b\">") << QStringLiteral("\n")
            << QStringLiteral("\n<img src=\"b\">");
        QTest::newRow("picture inside a later line's pictures")
            << QStringLiteral("<img src=\"a\">\n<img src=\"b\"><img src=\"a\">") << QStringLiteral("\n")
            << QStringLiteral("\n<img src=\"b\">");

        const QString icon = QStringLiteral("<td class=\"td-01\"><i class=\"icon-top\"></i></td>");
        const QString pinned = QStringLiteral("<tr class=\"\">\n") + icon + QStringLiteral("\n3\n4\n5\n6\n</tr>");
        QTest::newRow("row at the start of a later row")
            << pinned + QStringLiteral("\n") + pinned + QStringLiteral(" x </tr>") << QStringLiteral("\n")
            << QStringLiteral("\n x </tr>");
        const QString inner = QStringLiteral("<tr class=\"\">\n") + icon + QStringLiteral("\na\nb\nc</tr>\nd\n</tr>");
        QTest::newRow("row running out of a later row")
            << inner + QStringLiteral("\n<tr class=\"\">\n") + icon + QStringLiteral("\n") + inner
            << QStringLiteral("\n\nd\n</tr>") << QStringLiteral("\n<tr class=\"\">\n") + icon + QStringLiteral("\n");
        QTest::newRow("deletion joining a row together")
            << QStringLiteral("<tr cla<tr class=\"\">\n") + icon + QStringLiteral("\n3\n4\n5\n6\n</tr>ss=\"\">\n") +
                   icon + QStringLiteral("\n3\n4\n5\n6\n</tr>\n") + pinned
            << QStringLiteral("<tr class=\"\">\n") + icon + QStringLiteral("\n3\n4\n5\n6\n</tr>\n")
            << QStringLiteral("\n");
        QTest::newRow("unpaired surrogate") << QString(QChar(0xd800)) + QStringLiteral("<img src=\"a\">x")
                                            << QString(QChar(0xd800)) + QStringLiteral("x")
                                            << QString(QChar(0xd800)) + QStringLiteral("<img src=\"a\">x");
    }
    void where_former_rule_differs()
    {
        QFETCH(QString, input);
        QFETCH(QString, restyled);
        QFETCH(QString, former);
        QCOMPARE(change_css(input), restyled);
        QCOMPARE(former_change_css(input), former);
    }

    // A page of over 4 MB with 40,000 rows and pictures to delete, against the same table restyled and
    // written out line by line (which the former rule agrees with on a small table). The former rule spent
    // over half a minute on a page like this one; how the time grows with the page is measured by the
    // restyling benchmark, not here.
    void large_page_restyled()
    {
        const RankingTable small = ranking_table(60);
        const QString former = former_change_css(small.input);
        QVERIFY2(former == small.expected, first_difference(former, small.expected));

        const RankingTable table = ranking_table(9524);
        QCOMPARE(table.removals, 40000);
        QVERIFY(table.input.toUtf8().size() > 4'000'000);
        const QString restyled = change_css(table.input);
        QVERIFY2(restyled == table.expected, first_difference(restyled, table.expected));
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
        browser_util::open_url(QStringLiteral("https://s.weibo.com//weibo?q=%23abc%23&t=31&band_rank=1&Refer=top"),
                               [&](const QUrl& url) { opened << url; });
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].toString(QUrl::FullyEncoded),
                 QStringLiteral("https://s.weibo.com//weibo?q=%23abc%23&t=31&band_rank=1&Refer=top"));
        const QUrlQuery query(opened[0]);
        QCOMPARE(query.queryItems().size(), 4);
        QCOMPARE(query.queryItemValue(QStringLiteral("Refer")), QStringLiteral("top"));
    }

    // The card shows no picture of the page, however the page spells it: the cut takes them out of the
    // parsed table, whatever the attributes' order, the case or the line breaks inside the tag.
    void cut_keeps_no_picture_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::newRow("src first") << QStringLiteral("<img src=\"/p.png\" alt=\"a\">");
        QTest::newRow("alt first") << QStringLiteral("<img alt=\"a\" src=\"/p.png\">");
        QTest::newRow("upper case, line break") << QStringLiteral("<IMG\nSRC=/p.png\nalt=a>");
        QTest::newRow("self-closed, single quotes") << QStringLiteral("<img src='/p.png'/>");
        QTest::newRow("picture and source")
            << QStringLiteral("<picture><source srcset=\"/p.webp\"><img src=\"/p.png\"></picture>");
        QTest::newRow("inline svg image") << QStringLiteral("<svg><image href=\"/p.png\"/></svg>");
        QTest::newRow("background attribute") << QStringLiteral("<span background=\"/p.png\">x</span>");
    }
    void cut_keeps_no_picture()
    {
        QFETCH(QString, cell);
        const QString page = QStringLiteral("<html><body><table><tbody><tr class=\"\"><td class=\"td-02\">") + cell +
                             QStringLiteral(
                                 "<a href=\"/weibo?q=1\" target=\"_blank\">热点</a></td></tr></tbody>"
                                 "</table></body></html>");
        const QString card = get_micro_blog_info::card_text_from_page(page);
        for (const char* tag : {"<img", "<picture", "<source", "<svg", "<image", "background="})
            QVERIFY2(!card.contains(QLatin1String(tag), Qt::CaseInsensitive), qPrintable(card));
        // The rest of the row stays, link included.
        QVERIFY2(card.contains(QStringLiteral("href=\"/weibo?q=1\"")), qPrintable(card));
        QVERIFY2(card.contains(QStringLiteral("热点")), qPrintable(card));
    }

    // Whatever the HTML in the card names, the card's browser loads nothing: no local file, no resource of
    // the program, no data: address. A plain browser, given the same HTML, reads the file: the watch sees it.
    void card_loads_no_resource_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("picture") << QStringLiteral("<p>a<img src=\"MARK\" width=\"4\" height=\"4\">b</p>");
        QTest::newRow("table background") << QStringLiteral("<table background=\"MARK\"><tr><td>a</td></tr></table>");
        QTest::newRow("CSS background") << QStringLiteral(
            "<table><tr><td style=\"background-image: url(MARK)\">a</td></tr></table>");
        QTest::newRow("style sheet link") << QStringLiteral("<link rel=\"stylesheet\" href=\"MARK\"><p>a</p>");
    }
    void card_loads_no_resource()
    {
        QFETCH(QString, html);
        TempWorkdir dir;
        const QString mark = dir.file(QStringLiteral("mark.png"));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(mark, "png"));
        html.replace(QLatin1String("MARK"), QUrl::fromLocalFile(mark).toString());

        const auto opens_when_shown = [&](QTextBrowser& browser) {
            OpenWatcher watcher(mark);
            browser.resize(300, 200);
            browser.setHtml(html);
            browser.grab();
            return watcher.opens();
        };
        OfflineTextBrowser card;
        QCOMPARE(opens_when_shown(card), 0);
        if (QTest::currentDataTag() != QByteArray("style sheet link")) {
            QTextBrowser plain;
            QVERIFY(opens_when_shown(plain) > 0);
        }
    }
};

QTEST_MAIN(TestHotSearch)
#include "test_hot_search.moc"
