// The minute tick: its timestamp, what each minute refreshes, and the day's count across midnight.
#include <QFileInfo>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "module/minute_schedule.h"
#include "my_pyqt_form.h"
#include "panel_fixture.h"
#include "util/logger.h"

namespace {

// The two entries carry only a weekday name and a note, no date. The raw string is written in two
// adjacent pieces that the compiler joins into one JSON text before toUtf8().
const QByteArray holiday_answer = QStringLiteral(R"({"data": {"list": [{"cnweekday": "星期六", "info": "调休日"},)"
                                                 R"( {"cnweekday": "星期日", "info": "调休日"}]}})")
                                      .toUtf8();
// What the label shows for holiday_answer. The first entry is labelled as today by its place in
// the list, not by the clock: the 00:00 row of tick_data() runs with the clock on Sunday 5
// February and still expects this same text.
const QString holiday_text = QStringLiteral("今天:   调休日\n周日:   调休日(工作日)");

// Reads local time, as the format has no zone. Text that does not match gives an invalid QDateTime
// and no error, so a mistyped test time shows up only in what is compared later.
QDateTime at(const QString& text) { return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

}  // namespace

// Checks the minute tick at two levels: parse_tick() and plan() call the pure functions of
// minute_schedule, the other tests send ticks to one running panel backed by a loopback server and
// a work directory. Panel, server and log live through the whole run, so a test first puts clock,
// count and records file in place with set_state(), notes how many requests and log bytes there
// are, sends the tick, waits for the requests and compares only what was added.
class TestMinuteSchedule : public QObject {
    Q_OBJECT

    std::unique_ptr<PanelFixture> fixture;
    // Set once in initTestCase() from the reference start_panel() returns; this class does not
    // delete it.
    MyPyQtForm* panel = nullptr;

    // Which services were asked, in order: "weather" or "holiday", one per request.
    // The services asked since request `from`, sorted: the requests of one tick run side by side.
    QStringList services_asked(int from) const
    {
        QStringList asked;
        const QList<LoopbackRequest> requests = fixture->server.requests();
        // The server's list grows over the whole run, so `from` is the size it had before the
        // tick: with 5 requests before and 7 now, entries 5 and 6 are looked at. A target that is
        // not the holiday path counts as weather.
        for (int i = from; i < requests.size(); ++i)
            asked << (requests[i].target.startsWith("/api/dm-jiejiari") ? "holiday" : "weather");
        // Sorting puts "holiday" before "weather", so a list compared with this result must be
        // sorted as well.
        std::sort(asked.begin(), asked.end());
        return asked;
    }

    // The record lines' messages written to log.log after byte offset from.
    QStringList log_since(int from) const
    {
        QStringList messages;
        // The offset counts bytes, so the cut comes before the decoding: a Chinese character takes
        // three bytes in UTF-8 but one QChar, and cutting the decoded text at the same number
        // would skip too much.
        const QString tail = QString::fromUtf8(fixture->workdir.read(QStringLiteral("log.log")).mid(from));
        // Splitting at "] " makes the stamp field 0 and the level field 1. Taking everything from
        // field 2 on keeps a message whole even if it contains "] " itself.
        for (const QString& line : tail.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            messages << line.section(QStringLiteral("] "), 2);  // "[stamp] [LEVEL] message"
        return messages;
    }

    // The raw bytes of the records file, so a comparison with them also fixes the spacing, the
    // order of the keys and the order of the days.
    QByteArray records() const { return fixture->workdir.read(QStringLiteral("config/drinking_config.json")); }

    // Puts the panel in the state a case starts from. The clock and schedule_date are separate on
    // purpose: a count dated 2023-02-04 under a clock on 2023-02-05 is a midnight the panel has
    // not handled yet. The label, the log and the request list are not touched, so tests note
    // those themselves.
    void set_state(const QString& clock_text, int schedule, const QString& schedule_date, const QByteArray& file)
    {
        fixture->set_clock(at(clock_text));
        panel->schedule = schedule;
        panel->schedule_date = QDate::fromString(schedule_date, Qt::ISODate);
        panel->last_tick = QDateTime();  // each case is a tick of its own, after none
        fixture->workdir.write(QStringLiteral("config/drinking_config.json"), file);
    }

private slots:
    void initTestCase()
    {
        // The clock starts on a Saturday, which matches the first entry of holiday_answer. The
        // answer is registered before the panel starts, so a holiday request made during the start
        // would already find it.
        fixture = std::make_unique<PanelFixture>(at(QStringLiteral("2023-02-04 09:00:30")));
        LoopbackResponse holiday;
        holiday.body = holiday_answer;
        holiday.headers = {{"Content-Type", "application/json"}};
        fixture->server.set_response(QStringLiteral("/api/dm-jiejiari"), holiday);
        // The weather pages answer 404: the strip reports it and the tick goes on.
        panel = &fixture->start_panel();
    }

    void cleanupTestCase() { fixture.reset(); }

    // The accepted form is exactly "yyyy-MM-dd HH:mm:ss". The refused rows each break it in one
    // way: a missing digit, another separator, something too much or too little, or a value out of
    // range.
    void parse_tick_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("tick") << "2023-02-04 09:07:00" << true;
        QTest::newRow("midnight") << "2023-02-05 00:00:00" << true;
        QTest::newRow("leap day") << "2024-02-29 23:59:00" << true;
        QTest::newRow("one-digit month") << "2023-2-04 09:07:00" << false;
        QTest::newRow("T separator") << "2023-02-04T09:07:00" << false;
        QTest::newRow("trailing blank") << "2023-02-04 09:07:00 " << false;
        QTest::newRow("no seconds") << "2023-02-04 09:07" << false;
        // The shape is right but February has no 30th, so a check of the pattern alone would not
        // refuse it.
        QTest::newRow("no such day") << "2023-02-30 09:07:00" << false;
        // ISO 8601 knows 24:00:00 as the end of a day; here it is refused and not turned into the
        // next day's midnight.
        QTest::newRow("hour 24") << "2023-02-04 24:00:00" << false;
        // Full-width digits are decimal digits to Unicode, so a test such as QChar::isDigit()
        // would let them through.
        QTest::newRow("full-width digits") << "２０２３-02-04 09:07:00" << false;
        QTest::newRow("empty") << "" << false;
    }
    void parse_tick()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        if (!valid) {
            QVERIFY_EXCEPTION_THROWN(minute_schedule::parse_tick(text), std::runtime_error);
            return;
        }
        const QDateTime tick = minute_schedule::parse_tick(text);
        // Writing the time back in the same format and getting the same text shows that no field
        // was dropped, swapped or shifted.
        QCOMPARE(tick.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), text);
    }

    // In the rows with no tick before, the weather is due at minutes divisible by ten, the holiday
    // list at minutes divisible by five, and the new day at 00:00 only. With an earlier tick, what
    // counts is whether such a minute lies after it and up to the present tick.
    void plan_data()
    {
        QTest::addColumn<QString>("tick");
        QTest::addColumn<QString>("previous");  // the tick handled before ("": none)
        QTest::addColumn<bool>("weather");
        QTest::addColumn<bool>("holiday");
        QTest::addColumn<bool>("new_day");
        QTest::newRow("00:00") << "2023-02-05 00:00:00"
                               << "" << true << true << true;
        QTest::newRow("12:00") << "2023-02-04 12:00:00"
                               << "" << true << true << false;
        QTest::newRow("00:10") << "2023-02-05 00:10:00"
                               << "" << true << true << false;
        QTest::newRow("09:50") << "2023-02-04 09:50:00"
                               << "" << true << true << false;
        QTest::newRow("09:05") << "2023-02-04 09:05:00"
                               << "" << false << true << false;
        QTest::newRow("00:05") << "2023-02-05 00:05:00"
                               << "" << false << true << false;
        QTest::newRow("09:55") << "2023-02-04 09:55:00"
                               << "" << false << true << false;
        QTest::newRow("09:07") << "2023-02-04 09:07:00"
                               << "" << false << false << false;
        QTest::newRow("00:01") << "2023-02-05 00:01:00"
                               << "" << false << false << false;
        QTest::newRow("23:59") << "2023-02-04 23:59:00"
                               << "" << false << false << false;
        QTest::newRow("09:07 after 09:06") << "2023-02-04 09:07:00"
                                           << "2023-02-04 09:06:00" << false << false << false;
        // A pause (a suspend, a stopped process): what fell due in it runs once, at the tick after it.
        QTest::newRow("10:03 after a pause from 09:58") << "2023-02-04 10:03:00"
                                                        << "2023-02-04 09:58:00" << true << true << false;
        // Of the minutes 09:52 to 09:57 only 09:55 is divisible by five and none by ten, so the
        // holiday list is due and the weather is not.
        QTest::newRow("09:57 after a pause from 09:51") << "2023-02-04 09:57:00"
                                                        << "2023-02-04 09:51:00" << false << true << false;
        // The minutes 10:02 to 10:04 hold no multiple of five; 10:00 came before the earlier tick
        // and must not count again.
        QTest::newRow("10:04 after a pause from 10:01") << "2023-02-04 10:04:00"
                                                        << "2023-02-04 10:01:00" << false << false << false;
        // Dozens of due minutes lie in this pause, but a plan holds one flag for each kind of
        // work, so they come to a single refresh.
        QTest::newRow("hours of pause") << "2023-02-04 15:47:00"
                                        << "2023-02-04 11:13:00" << true << true << false;
        // 00:00 lies between the two ticks, so all three are due although 00:03 alone would ask
        // for nothing.
        QTest::newRow("a pause over midnight") << "2023-02-05 00:03:00"
                                               << "2023-02-04 23:58:00" << true << true << true;
        QTest::newRow("days of pause") << "2023-02-09 07:41:00"
                                       << "2023-02-04 23:58:00" << true << true << true;
        // The clock set back: within the day, the minute's own rule; across midnight, a new date.
        QTest::newRow("clock set back within the day") << "2023-02-04 10:07:00"
                                                       << "2023-02-04 10:20:00" << false << false << false;
        // 23:58 is not a due minute and no time has passed since 00:20 of the next day; the change
        // of date alone makes all three due.
        QTest::newRow("clock set back across midnight") << "2023-02-04 23:58:00"
                                                        << "2023-02-05 00:20:00" << true << true << true;
    }
    void plan()
    {
        QFETCH(QString, tick);
        QFETCH(QString, previous);
        QFETCH(bool, weather);
        QFETCH(bool, holiday);
        QFETCH(bool, new_day);
        // An empty `previous` is passed as an invalid QDateTime, meaning no tick before. The QDate
        // argument is null in every row, so new_day is decided here from the two times alone.
        const minute_schedule::Plan plan =
            minute_schedule::plan_for(at(tick), QDate(), previous.isEmpty() ? QDateTime() : at(previous));
        QCOMPARE(plan.weather, weather);
        QCOMPARE(plan.holiday, holiday);
        QCOMPARE(plan.new_day, new_day);
    }

    // A panel paused (suspended) from 09:58 to 10:03: the weather and the holiday list that fell due at
    // 10:00 run once at 10:03, and not again at 10:04.
    void a_refresh_missed_in_a_pause_runs_once()
    {
        set_state(QStringLiteral("2023-02-04 09:58:00"), 3, QStringLiteral("2023-02-04"),
                  R"([{"date": "2023-02-04", "count": 3}])");
        // set_state() has cleared last_tick, so this tick gives the next one something to measure
        // the pause from. Without it 10:03 would be judged by its own minute and refresh nothing.
        panel->time_trigger_update(QStringLiteral("2023-02-04 09:58:00"));
        QVERIFY(wait_for_requests());
        // Counted only after the wait, so that a request of the 09:58 tick cannot be taken for one
        // of the 10:03 tick.
        int before = fixture->server.requests().size();
        // Only the clock moves here. Calling set_state() again would clear last_tick, and with it
        // the pause under test.
        fixture->set_clock(at(QStringLiteral("2023-02-04 10:03:00")));
        panel->time_trigger_update(QStringLiteral("2023-02-04 10:03:00"));
        QVERIFY(wait_for_requests());
        QCOMPARE(services_asked(before), (QStringList{"holiday", "weather"}));
        before = fixture->server.requests().size();
        fixture->set_clock(at(QStringLiteral("2023-02-04 10:04:00")));
        panel->time_trigger_update(QStringLiteral("2023-02-04 10:04:00"));
        QVERIFY(wait_for_requests());
        QCOMPARE(services_asked(before), QStringList());
    }

    // `tick` is the text handed to the slot and `handled_at` the clock at that moment; they differ
    // when the slot runs late. `schedule` and `schedule_date` are the count in memory and its day,
    // `file_before` and `file_after` the stored records.
    void tick_data()
    {
        QTest::addColumn<QString>("tick");
        QTest::addColumn<QString>("handled_at");  // the clock when the slot runs
        QTest::addColumn<int>("schedule");
        QTest::addColumn<QString>("schedule_date");
        QTest::addColumn<QByteArray>("file_before");
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<int>("schedule_after");
        QTest::addColumn<QByteArray>("file_after");
        const QByteArray feb4_3 = R"([{"date": "2023-02-04", "count": 3}])";
        QTest::newRow("09:07 stores, nothing else")
            << "2023-02-04 09:07:00"
            << "2023-02-04 09:07:00" << 3 << "2023-02-04" << QByteArray() << QStringList{} << 3 << feb4_3;
        QTest::newRow("09:05 adds the holiday list")
            << "2023-02-04 09:05:00"
            << "2023-02-04 09:05:00" << 3 << "2023-02-04" << QByteArray() << QStringList{"holiday"} << 3 << feb4_3;
        QTest::newRow("09:10 weather first, then holidays")
            << "2023-02-04 09:10:00"
            << "2023-02-04 09:10:00" << 3 << "2023-02-04" << QByteArray() << QStringList{"weather", "holiday"} << 3
            << feb4_3;
        // The file says 2 and the panel 3 for the same day: the count in memory wins and replaces
        // that day's record, and noon does not reset it.
        QTest::newRow("12:00 leaves the count alone")
            << "2023-02-04 12:00:00"
            << "2023-02-04 12:00:01" << 3 << "2023-02-04" << QByteArray(R"([{"date": "2023-02-04", "count": 2}])")
            << QStringList{"weather", "holiday"} << 3 << feb4_3;
        // The count of 3 belongs to 4 February, so its record stays and a second one with 0 is
        // added for 5 February.
        QTest::newRow("00:00 starts the new day at 0")
            << "2023-02-05 00:00:00"
            << "2023-02-05 00:00:00" << 3 << "2023-02-04" << feb4_3 << QStringList{"weather", "holiday"} << 0
            << QByteArray(R"([{"date": "2023-02-04", "count": 3}, {"date": "2023-02-05", "count": 0}])");
        // The cups counted on the new day before its first tick was handled (＋ at 00:00:00.5) are its own.
        QTest::newRow("00:00 keeps the cups the new day counted already")
            << "2023-02-05 00:00:00"
            << "2023-02-05 00:00:00" << 2 << "2023-02-05"
            << QByteArray(R"([{"date": "2023-02-04", "count": 3}, {"date": "2023-02-05", "count": 2}])")
            << QStringList{"weather", "holiday"} << 2
            << QByteArray(R"([{"date": "2023-02-04", "count": 3}, {"date": "2023-02-05", "count": 2}])");
        // The clock set back across midnight: yesterday's record is not written from today's count.
        QTest::newRow("clock set back to yesterday: its record stays")
            << "2023-02-04 23:58:00"
            << "2023-02-04 23:58:00" << 2 << "2023-02-05"
            << QByteArray(R"([{"date": "2023-02-04", "count": 5}, {"date": "2023-02-05", "count": 2}])")
            << QStringList{} << 5
            << QByteArray(R"([{"date": "2023-02-04", "count": 5}, {"date": "2023-02-05", "count": 2}])");
        // No earlier tick is known, so 00:01 is planned as an ordinary minute and asks for no
        // service. The count still restarts, because its date, 4 February, is not the clock's
        // date.
        QTest::newRow("midnight missed: 00:01 does not carry yesterday's count")
            << "2023-02-05 00:01:00"
            << "2023-02-05 00:01:00" << 5 << "2023-02-04" << QByteArray(R"([{"date": "2023-02-04", "count": 5}])")
            << QStringList{} << 0
            << QByteArray(R"([{"date": "2023-02-04", "count": 5}, {"date": "2023-02-05", "count": 0}])");
        // The new record is dated by the clock, 5 February, and not by the tick's text, which
        // still says 4 February; the 5 cups stay with the day they were counted on.
        QTest::newRow("asleep over midnight: the 23:59 tick handled next morning")
            << "2023-02-04 23:59:00"
            << "2023-02-05 07:42:10" << 5 << "2023-02-04" << QByteArray(R"([{"date": "2023-02-04", "count": 5}])")
            << QStringList{} << 0
            << QByteArray(R"([{"date": "2023-02-04", "count": 5}, {"date": "2023-02-05", "count": 0}])");
    }
    void tick()
    {
        QFETCH(QString, tick);
        QFETCH(QString, handled_at);
        QFETCH(int, schedule);
        QFETCH(QString, schedule_date);
        QFETCH(QByteArray, file_before);
        QFETCH(QStringList, services);
        QFETCH(int, schedule_after);
        QFETCH(QByteArray, file_after);
        // The clock is set to `handled_at`, not to the tick, which is what makes the late rows
        // late.
        set_state(handled_at, schedule, schedule_date, file_before);
        // A marker text: if it is still there after the tick, the label was not written to.
        panel->daily_schedule_label->setText(QStringLiteral("before"));
        const int requests_before = fixture->server.requests().size();
        const int log_before = fixture->workdir.read(QStringLiteral("log.log")).size();

        panel->time_trigger_update(tick);
        // The requests run asynchronously. The label and the closing log line of a holiday refresh
        // depend on the answer, so nothing is compared before they are done.
        QVERIFY(wait_for_requests());

        std::sort(services.begin(), services.end());
        QCOMPARE(services_asked(requests_before), services);
        QCOMPARE(panel->schedule, schedule_after);
        QCOMPARE(records(), file_after);
        const QStringList log = log_since(log_before);
        // value(0) gives an empty string when nothing was logged, so an empty log fails the
        // comparison and does not stop the program with an index out of range.
        QCOMPARE(log.value(0), QStringLiteral("定时刷新"));
        QCOMPARE(log.count(QStringLiteral("定时刷新")), 1);
        const bool holiday = services.contains(QStringLiteral("holiday"));
        QCOMPARE(log.contains(QStringLiteral("倒计时更新完成")), holiday);
        QCOMPARE(panel->daily_schedule_label->text(), holiday ? holiday_text : QStringLiteral("before"));
    }

    void add_after_missed_midnight_starts_from_one()
    {
        set_state(QStringLiteral("2023-02-05 06:30:00"), 5, QStringLiteral("2023-02-04"),
                  R"([{"date": "2023-02-04", "count": 5}])");
        // No tick has run since midnight, so the click itself must notice that the 5 cups are
        // dated 4 February: the count starts again at 0, the click makes it 1, and yesterday's
        // record keeps its 5.
        panel->push_button_add_click();
        QCOMPARE(panel->schedule, 1);
        QCOMPARE(records(), QByteArray(R"([{"date": "2023-02-04", "count": 5}, {"date": "2023-02-05", "count": 1}])"));
    }

    // The tick of 00:00 turns a log grown past 5 MB over; other ticks leave it.
    void midnight_turns_a_large_log_over_data()
    {
        QTest::addColumn<QString>("tick");
        QTest::addColumn<bool>("turned");
        QTest::newRow("00:00") << "2023-02-05 00:00:00" << true;
        QTest::newRow("12:00") << "2023-02-04 12:00:00" << false;
    }
    void midnight_turns_a_large_log_over()
    {
        QFETCH(QString, tick);
        QFETCH(bool, turned);
        // The first ten characters of the tick are its date, so the count belongs to the tick's
        // own day and no change of day mixes into the case.
        set_state(tick, 0, tick.left(10), QByteArray());
        // A log.log.1 from an earlier run would make the check for its existence pass without this
        // tick having made it.
        QFile::remove(fixture->workdir.file(QStringLiteral("log.log.1")));
        {
            // The block ends before the size is read: the QFile closes there and its buffered
            // bytes reach the disk.
            QFile log(fixture->workdir.file(QStringLiteral("log.log")));
            QVERIFY(log.open(QIODevice::Append));
            // The filler alone is as long as the limit, so the log is large enough whatever it
            // held before.
            log.write(QByteArray(Logger::turn_over_bytes, 'x'));
        }
        const qint64 before = QFileInfo(fixture->workdir.file(QStringLiteral("log.log"))).size();

        panel->time_trigger_update(tick);
        QVERIFY(wait_for_requests());

        QCOMPARE(QFile::exists(fixture->workdir.file(QStringLiteral("log.log.1"))), turned);
        if (turned) {
            // The same size to the byte means the tick wrote nothing to the old log before turning
            // it over; its own first message must then be in the new log.
            QCOMPARE(QFileInfo(fixture->workdir.file(QStringLiteral("log.log.1"))).size(), before);
            QVERIFY(log_since(0).contains(QStringLiteral("定时刷新")));
        } else {
            QVERIFY(QFileInfo(fixture->workdir.file(QStringLiteral("log.log"))).size() > before);
        }
        // In the 12:00 row log.log itself keeps the filler. The tests after this one read the log
        // from a byte offset beyond it.
        QFile::remove(fixture->workdir.file(QStringLiteral("log.log.1")));
    }

    // The hour has one digit, so parsing fails. The values are chosen to betray a tick that went
    // on regardless: 09:10 is due for both services, and the panel's count of 4 would replace the
    // 3 in the file.
    void unparsable_tick_changes_nothing()
    {
        const QByteArray file = R"([{"date": "2023-02-04", "count": 3}])";
        set_state(QStringLiteral("2023-02-04 09:10:00"), 4, QStringLiteral("2023-02-04"), file);
        const int requests_before = fixture->server.requests().size();
        const int log_before = fixture->workdir.read(QStringLiteral("log.log")).size();

        panel->time_trigger_update(QStringLiteral("2023-02-04 9:10:00"));
        QVERIFY(wait_for_requests());

        QCOMPARE(fixture->server.requests().size(), requests_before);
        QCOMPARE(panel->schedule, 4);
        QCOMPARE(records(), file);
        const QStringList log = log_since(log_before);
        // One message in all: the error takes the place of the usual first line of a tick and does
        // not come on top of it.
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].contains(QStringLiteral("2023-02-04 9:10:00")), qPrintable(log[0]));
        // log_since() drops the level, so it is looked for in the raw bytes.
        QVERIFY(fixture->workdir.read(QStringLiteral("log.log")).mid(log_before).contains("[ERROR]"));
    }

    void failed_holiday_list_logs_once_and_falls_back_to_the_table()
    {
        LoopbackResponse broken;
        // Valid JSON without the "list" entry, so the failure lies in reading the content and not
        // in the transfer or the parsing.
        broken.body = R"({"data": {"listnum": 0}})";
        fixture->server.set_response(QStringLiteral("/api/dm-jiejiari"), broken);
        set_state(QStringLiteral("2023-02-04 09:05:00"), 1, QStringLiteral("2023-02-04"), QByteArray());
        panel->daily_schedule_label->setText(QStringLiteral("previous list"));
        const int log_before = fixture->workdir.read(QStringLiteral("log.log")).size();

        panel->time_trigger_update(QStringLiteral("2023-02-04 09:05:00"));
        QVERIFY(wait_for_requests());

        // The compiled-in table's week from Saturday 4 February 2023.
        QCOMPARE(panel->daily_schedule_label->text(),
                 QStringLiteral("今天:   周末\n周日:   周末\n周一:   工作日\n周二:   工作日\n周三:   工作日\n"
                                "周四:   工作日\n周五:   工作日"));
        const QString tail = QString::fromUtf8(fixture->workdir.read(QStringLiteral("log.log")).mid(log_before));
        // 09:05 asks for the holiday list and not for the weather, so the weather pages' 404
        // cannot add an error of its own to this count.
        QCOMPARE(tail.count(QStringLiteral("[ERROR]")), 1);
        QVERIFY(tail.contains(QStringLiteral("\"list\"")));
        // The error must stand before the message that the list was updated: the failure is
        // reported first, then the refresh ends in the usual way with the table's seven days.
        QVERIFY(tail.indexOf(QStringLiteral("\"list\"")) < tail.indexOf(QStringLiteral("倒计时更新完成")));
        // The tick still stores the count after the list failed.
        QCOMPARE(records(), QByteArray(R"([{"date": "2023-02-04", "count": 1}])"));
        // The server is shared by the whole class, so the good answer is put back.
        LoopbackResponse holiday;
        holiday.body = holiday_answer;
        fixture->server.set_response(QStringLiteral("/api/dm-jiejiari"), holiday);
    }
};

// Creates the application object and runs the private slots in the order of their declaration,
// with initTestCase() before and cleanupTestCase() after them. The moc include that follows is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMinuteSchedule)
#include "test_minute_schedule.moc"
