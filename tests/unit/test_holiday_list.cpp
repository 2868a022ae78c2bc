// The holiday list text, built from the content API's answer served on 127.0.0.1 (asked as the panel asks
// it) or from the compiled-in table, and which of the two a panel shows.
#include <QtTest>
#include <memory>

#include "calendar/day_kinds.h"
#include "fetched.h"
#include "loopback_http_server.h"
#include "my_pyqt_form.h"
#include "panel_fixture.h"
#include "platform/clock.h"
#include "thread_list/time_thread.h"
#include "util/count_down_util.h"
#include "workdir.h"

// Checks how seven days of holiday kinds become the panel's list text. Data rows put a canned
// answer on a loopback server, fix the clock and compare the text, or the thrown error, that
// holiday_data_list gives for the fetched answer. Table rows call holiday_table_list directly and
// expect no traffic. The last two tests run a whole panel through PanelFixture, which has its own
// server, and follow one update from the answer to label, note, log and DayKinds. The metatype
// declaration lets a LoopbackResponse travel as a test data column.
Q_DECLARE_METATYPE(LoopbackResponse)

namespace {

// Key under which answers are registered with the server; request_asks_for_seven_days spells the
// same path out in full, so a change here must be made there too.
const QString holiday_path = QStringLiteral("/api/dm-jiejiari");

// {"code": 200, "data": {"list": [...]}} with one entry per (cnweekday, info) pair, shaped like the
// service's own answer (a few members the list does not read included).
QByteArray api_body(const QList<QPair<QString, QString>>& days)
{
    // The entries are dated from 2024-01-01 on, whatever the test clock says, so expected texts
    // must not depend on these dates. A list holds at most 31 sensible entries.
    QStringList entries;
    int day = 1;
    // The day number is padded to two digits (1 becomes 01). Weekday and info go in with one
    // two-argument call, so a percent sign in the first is not taken for the second's place.
    // Neither is escaped: a backslash and n in a row's text reach the JSON parser as an escape,
    // and a bare quote would break the document.
    for (const auto& [weekday, info] : days)
        entries << QStringLiteral(
                       R"({"date": "2024-01-%1", "workday": 1, "cnweekday": "%2", "info": "%3", "lunarday": 20})")
                       .arg(day++, 2, 10, QLatin1Char('0'))
                       .arg(weekday, info);
    // An empty list of days gives "list": [] with listnum 0, which is still a well-formed answer.
    // The entries go in before the count, so their texts must not contain a place marker such as
    // %2.
    return QStringLiteral(R"({"code": 200, "msg": "success", "data": {"list": [%1], "listnum": %2}})")
        .arg(entries.join(QStringLiteral(", ")))
        .arg(days.size())
        .toUtf8();
}

// Local time at 09:05, well away from midnight, so the date does not change while a test runs. The
// text must be an ISO date; anything else gives an invalid QDateTime.
QDateTime at_date(const QString& date) { return QDateTime(QDate::fromString(date, Qt::ISODate), QTime(9, 5)); }

// The table's list for Friday 13 February 2026, the day before the 春节 break's make-up Saturday.
const QString spring_festival_2026 = QStringLiteral(
    "今天:   工作日\n周六:   调休日(工作日)\n周日:   春节\n周一:   春节\n周二:   春节\n周三:   春节\n周四:   春节");

}  // namespace

// Qt Test pairs a slot with the _data slot of the same name and runs init and cleanup around every
// data row, so no row sees the requests or the answer of the one before.
class TestHolidayList : public QObject {
    Q_OBJECT

private:
    // Made anew by init for each row, which is why tests can compare the number of requests with
    // an absolute 0 or 1.
    std::unique_ptr<LoopbackHttpServer> server;

    // Sets the answer for the holiday path, replacing an earlier one. The status is separate from
    // the body so that a row can send a perfectly good list under an error status.
    void serve(const QByteArray& body, int status = 200)
    {
        LoopbackResponse response;
        response.status = status;
        response.body = body;
        response.headers = {{"Content-Type", "application/json;charset=utf-8"}};
        server->set_response(holiday_path, response);
    }

private slots:
    // The server has to exist first, since its address is what the environment variable carries.
    // The clock stands at Saturday 4 February 2023 until a test sets another day.
    void init()
    {
        server = std::make_unique<LoopbackHttpServer>();
        qputenv("VANTOR_CONTENT_API_BASE", server->base_url().toUtf8());
        clock_source::set_for_tests([] { return at_date(QStringLiteral("2023-02-04")); });
    }
    // Runs after a failed row too, so a fixed clock does not leak into the next one. The
    // environment variable is left as it is, because init overwrites it.
    void cleanup()
    {
        clock_source::set_for_tests({});
        server.reset();
    }

    // n counts days from the clock's today and may be negative; the result is ISO text. 2023-12-31
    // with n = 1 must carry into both month and year, giving 2024-01-01.
    void day_of_day_data()
    {
        QTest::addColumn<QString>("today");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today") << "2023-02-04" << 0 << "2023-02-04";
        QTest::newRow("tomorrow") << "2023-02-04" << 1 << "2023-02-05";
        QTest::newRow("yesterday") << "2023-02-04" << -1 << "2023-02-03";
        QTest::newRow("into the next year") << "2023-12-31" << 1 << "2024-01-01";
        QTest::newRow("back into the last year") << "2024-01-01" << -1 << "2023-12-31";
        QTest::newRow("leap day") << "2024-02-28" << 1 << "2024-02-29";
    }
    void day_of_day()
    {
        QFETCH(QString, today);
        QFETCH(int, n);
        QFETCH(QString, expected);
        // The text is captured by value because the clock function stays installed until cleanup,
        // after this function's locals are gone.
        clock_source::set_for_tests([today] { return at_date(today); });
        QCOMPARE(get_day_of_day(n), expected);
    }

    // Seven dates with today as the first, so the last is today plus 6: from 2024-02-26 the week
    // passes the leap day and ends on 2024-03-03.
    void request_asks_for_seven_days_data()
    {
        QTest::addColumn<QString>("today");
        QTest::addColumn<QByteArray>("dates");
        QTest::newRow("plain week")
            << "2023-02-04"
            << QByteArray("2023-02-04,2023-02-05,2023-02-06,2023-02-07,2023-02-08,2023-02-09,2023-02-10");
        QTest::newRow("year boundary")
            << "2023-12-31"
            << QByteArray("2023-12-31,2024-01-01,2024-01-02,2024-01-03,2024-01-04,2024-01-05,2024-01-06");
        QTest::newRow("leap february")
            << "2024-02-26"
            << QByteArray("2024-02-26,2024-02-27,2024-02-28,2024-02-29,2024-03-01,2024-03-02,2024-03-03");
    }
    void request_asks_for_seven_days()
    {
        QFETCH(QString, today);
        QFETCH(QByteArray, dates);
        clock_source::set_for_tests([today] { return at_date(today); });
        // An empty list is enough here: it parses without an error, and the test looks only at
        // what was asked.
        serve(api_body({}));
        holiday_data_list(fetched(holiday_list_request()));
        const QList<LoopbackRequest> requests = server->requests();
        // The whole week goes into a single request, not one per day.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        // The commas must arrive as they are, not percent-encoded, since the raw target is
        // compared.
        QCOMPARE(requests[0].target, "/api/dm-jiejiari?date=" + dates);
        QVERIFY(!requests[0].headers.contains("cookie"));
    }

    // The first entry is labelled 今天 whatever its weekday; later ones turn 星期 into 周. From the
    // second line on 调休日 gains (工作日), so {星期六, 调休日} in last place reads "周六:   调休日(工作日)".
    void text_from_answer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a week with a shifted work day")
            << api_body({{"星期日", "节假日"},
                         {"星期一", "节假日"},
                         {"星期二", "工作日"},
                         {"星期三", "工作日"},
                         {"星期四", "工作日"},
                         {"星期五", "工作日"},
                         {"星期六", "调休日"}})
            << QStringLiteral(
                   "今天:   节假日\n周一:   节假日\n周二:   工作日\n周三:   工作日\n"
                   "周四:   工作日\n周五:   工作日\n周六:   调休日(工作日)");
        QTest::newRow("first line keeps its own words") << api_body({{"星期日", "调休日"}, {"星期一", "调休日"}})
                                                        << QStringLiteral("今天:   调休日\n周一:   调休日(工作日)");
        QTest::newRow("empty list gives empty text") << api_body({}) << QString();
        QTest::newRow("shorter list, one line each")
            << api_body({{"星期六", "双休日"}, {"星期日", "双休日"}, {"星期一", "工作日"}})
            << QStringLiteral("今天:   双休日\n周日:   双休日\n周一:   工作日");
        // The first line never shows its weekday, so a missing cnweekday is accepted there;
        // failures_are_thrown has the counterpart, where a later entry lacks it.
        QTest::newRow("first entry needs no weekday")
            << QByteArray(R"({"data": {"list": [{"info": "工作日"}, {"cnweekday": "星期三", "info": "工作日"}]}})")
            << QStringLiteral("今天:   工作日\n周三:   工作日");
        // What the service sends cannot add lines to the card or run past its width.
        QTest::newRow("line breaks and long texts stay one short line a day")
            << api_body({{"星期日", "工作日\\n周一:   节假日"}, {"星期一\\r\\n星期二", "放假放假放假放假放假放假"}})
            << QStringLiteral("今天:   工作日 周一: 节…\n周一 星…:   放假放假放假放假放…");
    }
    // In the row with line breaks, whitespace runs become one space and long texts are cut with an
    // ellipsis. "工作日\n周一:   节假日" turns into "工作日 周一: 节假日", 11 characters, and is shown as 9 plus
    // "…". The weekday part is cut shorter, to 4 plus "…".
    void text_from_answer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        serve(body);
        QCOMPARE(holiday_data_list(fetched(holiday_list_request())), expected);
    }

    // message_part is the piece of the error that tells a reader of the log what was wrong: the
    // missing member, the path of a value of the wrong type, or the HTTP status.
    void failures_are_thrown_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message_part");
        QTest::newRow("no data") << QByteArray(R"({"code": 100, "msg": "limit"})") << 200 << "\"data\"";
        QTest::newRow("data without list") << QByteArray(R"({"data": {"listnum": 0}})") << 200 << "\"list\"";
        // A null data counts as present but without members, so the message names "list", whereas
        // an absent data is reported as "data" itself.
        QTest::newRow("data is null") << QByteArray(R"({"data": null})") << 200 << "\"list\"";
        QTest::newRow("list is no array") << QByteArray(R"({"data": {"list": "none"}})") << 200 << "data.list";
        // The first entry is complete, so the error can only come from the second: one bad entry
        // fails the whole list instead of giving a shorter one.
        QTest::newRow("entry without info")
            << QByteArray(R"({"data": {"list": [{"info": "工作日"}, {"cnweekday": "星期三"}]}})") << 200 << "\"info\"";
        QTest::newRow("later entry without weekday")
            << QByteArray(R"({"data": {"list": [{"info": "工作日"}, {"info": "工作日"}]}})") << 200 << "\"cnweekday\"";
        QTest::newRow("info is no text") << QByteArray(R"({"data": {"list": [{"info": 3}]}})") << 200
                                         << "data.list[0].info";
        QTest::newRow("not json") << QByteArray("<html>502 Bad Gateway</html>") << 200 << "JSON";
        // The body is a valid list, so only the status can cause the error.
        QTest::newRow("server error") << api_body({{"星期六", "双休日"}}) << 500 << "500";
    }
    void failures_are_thrown()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message_part);
        serve(body, status);
        try {
            holiday_data_list(fetched(holiday_list_request()));
            // QFAIL records the failure and returns from the test, so the handler below does not
            // swallow it.
            QFAIL("no error thrown");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message_part), e.what());
        }
    }

    void unreachable_service_is_an_error()
    {
        // First a connection that is dropped without an answer, then one that answers far too
        // late; both must surface as the same exception type as a bad answer.
        LoopbackResponse dropped;
        dropped.drop = true;
        server->set_response(holiday_path, dropped);
        QVERIFY_EXCEPTION_THROWN(holiday_data_list(fetched(holiday_list_request())), std::runtime_error);

        LoopbackResponse slow;
        // Twice the 10 seconds allowed below, so passing means that the client's own time limit
        // ended the wait, not the server's late answer.
        slow.delay_ms = 20000;
        server->set_response(holiday_path, slow);
        QElapsedTimer timer;
        timer.start();
        QVERIFY_EXCEPTION_THROWN(holiday_data_list(fetched(holiday_list_request())), std::runtime_error);
        QVERIFY2(timer.elapsed() < 10000, "the request must give up on its own");
    }

    void empty_base_is_an_error_without_a_request()
    {
        // Set to empty after init had filled it, while the server keeps running. The error must
        // name the variable, so that a user knows what to set.
        qputenv("VANTOR_CONTENT_API_BASE", "");
        try {
            holiday_data_list(fetched(holiday_list_request()));
            QFAIL("no error thrown");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("VANTOR_CONTENT_API_BASE")), e.what());
        }
        // Proves that the error came before any network traffic.
        QVERIFY(server->requests().isEmpty());
    }

    // notes holds one line for each year in the week that the table does not cover, in year order,
    // and is empty when the table covers the whole week.
    void table_list_data()
    {
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("into the 春节 break of 2026") << "2026-02-13" << spring_festival_2026 << QStringList{};
        // The first line keeps 调休日 as it is, a later one marks it.
        QTest::newRow("today is a make-up Saturday")
            << "2026-02-14"
            << QStringLiteral(
                   "今天:   调休日\n周日:   春节\n周一:   春节\n周二:   春节\n周三:   春节\n"
                   "周四:   春节\n周五:   春节")
            << QStringList{};
        QTest::newRow("out of the break, a Saturday worked at the end")
            << "2026-02-22"
            << QStringLiteral(
                   "今天:   春节\n周一:   春节\n周二:   工作日\n周三:   工作日\n周四:   工作日\n"
                   "周五:   工作日\n周六:   调休日(工作日)")
            << QStringList{};
        // 2027 is not in the table: its 1 January is a day off by law, and the list says that the year's
        // make-up days are not known.
        QTest::newRow("into a year the table does not cover")
            << "2026-12-29"
            << QStringLiteral(
                   "今天:   工作日\n周三:   工作日\n周四:   工作日\n周五:   元旦\n周六:   周末\n"
                   "周日:   周末\n周一:   工作日")
            << QStringList{QStringLiteral("2027年调休安排未收录")};
        // 5 February 2027 is 除夕, a Friday, and the break by law runs four days to Monday the 8th.
        // Two of them fall on a weekend, yet Tuesday is a plain working day: days given in lieu
        // come only from a notice.
        QTest::newRow("2027's 春节 by law, 除夕 included")
            << "2027-02-04"
            << QStringLiteral(
                   "今天:   工作日\n周五:   春节\n周六:   春节\n周日:   春节\n周一:   春节\n"
                   "周二:   工作日\n周三:   工作日")
            << QStringList{QStringLiteral("2027年调休安排未收录")};
        // The note speaks of 放假安排 here, not 调休安排 as for years after the table. The Thursday is 1
        // January 2004, which the table does cover.
        QTest::newRow("out of a year before the table")
            << "2003-12-29"
            << QStringLiteral(
                   "今天:   工作日\n周二:   工作日\n周三:   工作日\n周四:   元旦\n周五:   工作日\n"
                   "周六:   周末\n周日:   周末")
            << QStringList{QStringLiteral("2003年放假安排未收录")};
        QTest::newRow("two years by law")
            << "2030-12-29"
            << QStringLiteral(
                   "今天:   周末\n周一:   工作日\n周二:   工作日\n周三:   元旦\n"
                   "周四:   工作日\n周五:   工作日\n周六:   周末")
            << QStringList{QStringLiteral("2030年调休安排未收录"), QStringLiteral("2031年调休安排未收录")};
    }
    void table_list()
    {
        QFETCH(QString, today);
        QFETCH(QString, expected);
        // Nothing has been given to this object, neither a service answer nor a year file, so the
        // list rests on the built-in kinds alone. The date is passed in, and the clock set by init
        // plays no part.
        const DayKinds kinds;
        const HolidayTableList list = holiday_table_list(kinds, QDate::fromString(today, Qt::ISODate));
        QCOMPARE(list.text, expected);
        QTEST(list.notes, "notes");
        // The base address is set and the server is up, so a request would have been seen.
        QVERIFY(server->requests().isEmpty());
    }

    // A running panel: the service's list when it answers, the table's when it is not set or fails.
    void panel_prefers_service_data()
    {
        QTest::addColumn<bool>("base_set");
        QTest::addColumn<LoopbackResponse>("response");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("log");  // "[LEVEL] message" lines written by the update, in order
        QTest::addColumn<QString>("once");     // a line the whole run's log holds exactly once
        QTest::addColumn<QString>("note");     // the line under the list, "" when hidden
        QTest::addColumn<int>("source");       // where the panel's DayKinds has today's kind from

        // Only two days, so the label shows at once whether it came from this answer (two lines)
        // or from the table (seven).
        LoopbackResponse answer;
        answer.body = api_body({{"星期五", "工作日"}, {"星期六", "调休日"}});
        QTest::newRow("service answers") << true << answer << "2026-02-13"
                                         << QStringLiteral("今天:   工作日\n周六:   调休日(工作日)")
                                         << QStringList{"[INFO] 倒计时更新完成"} << QString() << QString()
                                         << int(DaySource::service);
        QTest::newRow("no base: the table, quietly")
            << false << LoopbackResponse() << "2026-02-13" << spring_festival_2026
            << QStringList{"[INFO] 倒计时更新完成"} << QString() << QString() << int(DaySource::table);
        // Carries the valid list under status 500: were the status ignored, the label would show
        // the service's two lines.
        LoopbackResponse server_error;
        server_error.status = 500;
        server_error.body = answer.body;
        QTest::newRow("server error: logged, then the table")
            << true << server_error << "2026-02-13" << spring_festival_2026
            << QStringList{"[ERROR] 节假日接口: HTTP 状态 500", "[INFO] 倒计时更新完成"} << QString() << QString()
            << int(DaySource::table);
        LoopbackResponse no_list;
        no_list.body = R"({"data": {"listnum": 0}})";
        QTest::newRow("answer without a list: logged, then the table")
            << true << no_list << "2026-02-13" << spring_festival_2026
            << QStringList{"[ERROR] 节假日接口: data 缺少成员 \"list\"", "[INFO] 倒计时更新完成"} << QString()
            << QString() << int(DaySource::table);
        // Start-up's update says so; the later ones do not say it again.
        QTest::newRow("table past its last year says so once")
            << false << LoopbackResponse() << "2026-12-29"
            << QStringLiteral(
                   "今天:   工作日\n周三:   工作日\n周四:   工作日\n周五:   元旦\n周六:   周末\n"
                   "周日:   周末\n周一:   工作日")
            << QStringList{"[INFO] 倒计时更新完成"}
            << QStringLiteral(
                   "[INFO] 节假日: 2027年调休安排未收录, 只按法定节日显示放假, 补假和调休上班日以当年的放假通知为准")
            << QStringLiteral("2027年调休安排未收录") << int(DaySource::table);
    }
    void panel_prefers_service()
    {
        QFETCH(bool, base_set);
        QFETCH(LoopbackResponse, response);
        QFETCH(QString, today);
        QFETCH(QString, label);
        QFETCH(QStringList, log);
        QFETCH(QString, once);
        QFETCH(int, source);
        // Set before the panel starts its threads, which read the clock too.
        PanelFixture fixture(at_date(today));
        TempWorkdir& workdir = fixture.workdir;
        MyPyQtForm* panel = &fixture.start_panel();

        // Done after start_panel, so the panel has started with the fixture's own base and this
        // change affects only the updates that follow.
        if (!base_set)
            qputenv("VANTOR_CONTENT_API_BASE", "");
        fixture.server.set_response(holiday_path, response);
        // A marker text: the expected label can then only come from the update below, not from the
        // one at start-up.
        panel->daily_schedule_label->setText(QStringLiteral("before"));
        // Start-up has already made requests and written to the log, so both are compared as
        // differences from here.
        const int requests_before = fixture.server.requests().size();
        const int log_before = workdir.read(QStringLiteral("log.log")).size();

        panel->update_count_down_list_by_api();
        // The update returns before the answer is in; label, log and kinds may be read only once
        // the pending requests are done.
        QVERIFY(wait_for_requests());

        QCOMPARE(panel->daily_schedule_label->text(), label);
        QFETCH(QString, note);
        // isVisibleTo asks whether the label would show if the panel were shown, so the check
        // holds for a hidden panel too.
        QCOMPARE(panel->holiday_note_label->isVisibleTo(panel), !note.isEmpty());
        QCOMPARE(panel->holiday_note_label->text(), note);
        // The list and whatever else asks read the same source.
        QCOMPARE(int(panel->day_kinds->kind_of(QDate::fromString(today, Qt::ISODate)).source), source);
        // The log is cut at a byte offset before decoding, since its size was taken in bytes.
        // section drops the part up to the first "] ", so "[stamp] [ERROR] text" becomes "[ERROR]
        // text".
        QStringList written;
        const QString tail = QString::fromUtf8(workdir.read(QStringLiteral("log.log")).mid(log_before));
        for (const QString& line : tail.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            written << line.section(QStringLiteral("] "), 1);  // "[stamp] [LEVEL] message"
        QCOMPARE(written, log);
        // A failed request is not repeated within one update: exactly one with a base, none
        // without.
        QCOMPARE(fixture.server.requests().size() - requests_before, base_set ? 1 : 0);
        // A second update gives the message another chance to appear; the count then covers the
        // whole log, start-up included, and must still be 1.
        if (!once.isEmpty()) {
            panel->update_count_down_list_by_api();
            QVERIFY(wait_for_requests());
            const QString whole = QString::fromUtf8(workdir.read(QStringLiteral("log.log")));
            QCOMPARE(whole.count(once), 1);
        }
    }

    // The list follows the panel's DayKinds. A service that fails after it had answered: its answers are
    // forgotten and the table's list is built once (the forgetting itself changes the kinds); a year
    // file given to the kinds afterwards (as 导入放假通知 gives it) shows at once.
    void list_follows_the_kinds_of_days()
    {
        PanelFixture fixture(at_date(QStringLiteral("2026-02-13")));
        TempWorkdir& workdir = fixture.workdir;
        MyPyQtForm* panel = &fixture.start_panel();
        LoopbackResponse answer;
        answer.body = api_body({{"星期五", "工作日"}, {"星期六", "调休日"}});
        fixture.server.set_response(holiday_path, answer);
        // The first round must succeed, so that DayKinds holds service answers for the failing
        // round to forget.
        panel->update_count_down_list_by_api();
        QVERIFY(wait_for_requests());
        QCOMPARE(int(panel->day_kinds->kind_of(QDate(2026, 2, 13)).source), int(DaySource::service));

        LoopbackResponse server_error;
        server_error.status = 500;
        fixture.server.set_response(holiday_path, server_error);
        // Taken after the successful round, so that its own 倒计时更新完成 is not counted below.
        const int log_before = workdir.read(QStringLiteral("log.log")).size();
        panel->update_count_down_list_by_api();
        QVERIFY(wait_for_requests());
        QCOMPARE(panel->daily_schedule_label->text(), spring_festival_2026);
        QCOMPARE(int(panel->day_kinds->kind_of(QDate(2026, 2, 13)).source), int(DaySource::table));
        const QString tail = QString::fromUtf8(workdir.read(QStringLiteral("log.log")).mid(log_before));
        QCOMPARE(tail.count(QStringLiteral("倒计时更新完成")), 1);

        // A file that gives the make-up Saturday off (not what the law says, which is the point).
        year_file::YearFile file;
        // The table has 14 February 2026 as 调休日, so calling it 春节 makes it visible which of the
        // two wins.
        file.year = 2026;
        file.days = {{QDate(2026, 2, 14), QStringLiteral("春节"), true}};
        // No update and no wait follows: the label must already be rebuilt when set_year_file
        // returns.
        panel->day_kinds->set_year_file(file);
        // Only the first two lines are compared; Friday is not in the file and keeps its kind from
        // the table.
        QVERIFY2(panel->daily_schedule_label->text().startsWith(QStringLiteral("今天:   工作日\n周六:   春节")),
                 qPrintable(panel->daily_schedule_label->text()));
    }
};

// Supplies main with the application object that the panel's widgets need. The moc output is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestHolidayList)
#include "test_holiday_list.moc"
