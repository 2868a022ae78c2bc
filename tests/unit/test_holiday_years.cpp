// The yearly holiday files in a running panel: the kept files read at start-up, this year's and the
// next year's files downloaded once a day from a loopback server, what a good, a refused or a missing
// download leaves behind, and 服务设置's 确定 asking at once.
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "calendar/day_kinds.h"
#include "module/holiday_years.h"
#include "my_pyqt_form.h"
#include "panel_fixture.h"
#include "service_setting_window.h"

Q_DECLARE_METATYPE(LoopbackResponse)

namespace {

const QString kept_2027 = QStringLiteral("holidays/2027.json");

QByteArray fixture_2027()
{
    QFile file(fixture_path(QStringLiteral("holiday_year/2027.json")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture holiday_year/2027.json");
    return file.readAll();
}

// A small file of 2027 that differs from the fixture: 元旦 alone.
const QByteArray small_2027 =
    QStringLiteral("{\"year\": 2027, \"days\": [{\"name\": \"元旦\", \"date\": \"2027-01-01\", \"isOffDay\": true}]}")
        .toUtf8();

LoopbackResponse answer(const QByteArray& body, int status = 200)
{
    return {status, body, {{"Content-Type", "application/json"}}};
}

LoopbackResponse not_found() { return {404, "Not Found", {}}; }

}  // namespace

class TestHolidayYears : public QObject {
    Q_OBJECT

    std::unique_ptr<PanelFixture> fixture;
    MyPyQtForm* panel = nullptr;

    void set_clock(const QString& text)
    {
        fixture->set_clock(QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    void start_panel(int how = PanelFixture::settled) { panel = &fixture->start_panel(how); }

    // The targets asked of the year files' folder since request `from`, sorted.
    QStringList years_asked(int from = 0) const
    {
        QStringList asked;
        const QList<LoopbackRequest> requests = fixture->server.requests();
        for (int i = from; i < requests.size(); ++i)
            if (requests[i].target.startsWith("/years/"))
                asked << QString::fromUtf8(requests[i].target);
        asked.sort();
        return asked;
    }

    // The log's lines that speak of the year files, "[LEVEL] message".
    QStringList year_lines() const
    {
        QStringList lines;
        const QString log = QString::fromUtf8(fixture->workdir.read(QStringLiteral("log.log")));
        for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.contains(QStringLiteral("节假日年度文件")) && !line.contains(unset_hint))
                lines << line.section(QStringLiteral("] "), 1);
        return lines;
    }

    // The start-up's word on an unset address: about the setting, not about a year's file.
    static inline const QString unset_hint = QStringLiteral("节假日年度文件地址未设置 (holiday_year_base)");

private slots:
    void init()
    {
        // The forecast and the holiday list answer 404: they play no part here.
        fixture = std::make_unique<PanelFixture>(QDateTime(QDate(2026, 12, 15), QTime(9, 7)));
        qputenv("VANTOR_HOLIDAY_YEAR_BASE", (fixture->server.base_url() + QStringLiteral("/years")).toUtf8());
    }
    void cleanup()
    {
        fixture.reset();
        panel = nullptr;
    }
    void cleanupTestCase() { qunsetenv("VANTOR_HOLIDAY_YEAR_BASE"); }

    // Start-up asks for this year's and the next year's file, each once, within the reader's limits; a
    // good file is kept as it came and DayKinds answers from it; a missing one is one error line.
    void good_file_is_kept_and_used()
    {
        fixture->server.set_response(QStringLiteral("/years/2026.json"), not_found());
        fixture->server.set_response(QStringLiteral("/years/2027.json"), answer(fixture_2027()));
        QList<http_client::Request> sent;
        fixture->services.start_request = observing([&](const http_client::Request& r) {
            if (r.url.contains(QStringLiteral("/years/")))
                sent << r;
        });
        start_panel();

        QCOMPARE(years_asked(), (QStringList{"/years/2026.json", "/years/2027.json"}));
        QCOMPARE(sent.size(), 2);
        for (const http_client::Request& r : sent) {
            QCOMPARE(r.connect_timeout_ms, 2000L);
            QCOMPARE(r.total_timeout_ms, 5000L);
            QCOMPARE(r.max_body_bytes, qint64(8192));
        }
        QCOMPARE(fixture->workdir.read(kept_2027), fixture_2027());
        QVERIFY(!QFile::exists(fixture->workdir.file(QStringLiteral("holidays/2026.json"))));

        const DayKind new_year_break = panel->day_kinds->kind_of(QDate(2027, 2, 8));
        QCOMPARE(new_year_break.kind, QStringLiteral("春节"));
        QVERIFY(new_year_break.off);
        QCOMPARE(new_year_break.source, DaySource::year_file);
        const DayKind make_up = panel->day_kinds->kind_of(QDate(2027, 2, 20));  // a Saturday
        QVERIFY(make_up.make_up);
        QVERIFY(!make_up.off);
        QCOMPARE(make_up.source, DaySource::year_file);
        QVERIFY(panel->day_kinds->arrangement_known(2027));

        const QStringList lines = year_lines();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.contains(QStringLiteral("[INFO] 节假日年度文件 2027 已更新")), qPrintable(lines.join('\n')));
        QVERIFY2(
            lines.filter(QStringLiteral("[ERROR] 节假日年度文件 2026 未更新: ")).filter(QStringLiteral("404")).size() ==
                1,
            qPrintable(lines.join('\n')));
    }

    // Whatever goes wrong with a download, the kept file stays byte for byte, DayKinds keeps answering
    // from it, and one error line names the year and why.
    void bad_download_keeps_the_kept_file_data()
    {
        QTest::addColumn<LoopbackResponse>("download");
        QTest::addColumn<QString>("why");  // a part of the error line
        QTest::newRow("another year's file")
            << answer(QByteArray(small_2027).replace("\"year\": 2027", "\"year\": 2026")) << "不是 2027 年的";
        QTest::newRow("not a file") << answer("<html>维护中</html>") << "不是有效的 JSON";
        QTest::newRow("not there") << not_found() << "404";
        // Accepted and never answered: the reader's 5 s time-out ends it.
        LoopbackResponse silent = answer(fixture_2027());
        silent.delay_ms = 60000;
        QTest::newRow("no answer") << silent << "timed out";
    }
    void bad_download_keeps_the_kept_file()
    {
        QFETCH(LoopbackResponse, download);
        QFETCH(QString, why);
        fixture->workdir.write(kept_2027, small_2027);
        fixture->server.set_response(QStringLiteral("/years/2027.json"), download);
        fixture->server.set_response(QStringLiteral("/years/2026.json"), not_found());
        QElapsedTimer took;
        took.start();
        start_panel(PanelFixture::unsettled);
        // The kept file is in use from the start, before any answer.
        QCOMPARE(panel->day_kinds->kind_of(QDate(2027, 1, 1)).kind, QStringLiteral("元旦"));
        QVERIFY(wait_for_requests());
        QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));

        QCOMPARE(fixture->workdir.read(kept_2027), small_2027);
        const DayKind new_year = panel->day_kinds->kind_of(QDate(2027, 1, 1));
        QCOMPARE(new_year.kind, QStringLiteral("元旦"));
        QCOMPARE(new_year.source, DaySource::year_file);
        // A day the kept file does not list follows its weekday, whatever the answer held.
        QCOMPARE(panel->day_kinds->kind_of(QDate(2027, 2, 8)).kind, QStringLiteral("工作日"));

        const QStringList errors = year_lines().filter(QStringLiteral("[ERROR] 节假日年度文件 2027 未更新: "));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(why), qPrintable(errors[0]));
        QVERIFY(year_lines().filter(QStringLiteral("2027 已更新")).isEmpty());
    }

    // A kept file that cannot be used is named in the log with the reason, left where it is, and not
    // used.
    void refused_kept_file_is_named_and_left()
    {
        qunsetenv("VANTOR_HOLIDAY_YEAR_BASE");
        const QByteArray wrong = QByteArray(small_2027).replace("2027-01-01", "2028-01-01");
        fixture->workdir.write(kept_2027, wrong);
        start_panel();
        const QStringList lines = year_lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QStringLiteral("[ERROR] ")) && lines[0].contains(kept_2027) &&
                     lines[0].contains(QStringLiteral("2028-01-01 不在 2027 年内")),
                 qPrintable(lines[0]));
        QCOMPARE(fixture->workdir.read(kept_2027), wrong);
        QVERIFY(!panel->day_kinds->has_year_file(2027));
    }

    // Without an address nothing is asked and nothing is logged, at start-up or on a new day.
    void no_address_asks_nothing()
    {
        qunsetenv("VANTOR_HOLIDAY_YEAR_BASE");
        start_panel();
        set_clock(QStringLiteral("2026-12-16 08:01:00"));
        panel->time_trigger_update(QStringLiteral("2026-12-16 08:01:00"));
        QVERIFY(wait_for_requests());
        QCOMPARE(panel->holiday_years_day, QDate(2026, 12, 16));
        QCOMPARE(years_asked(), QStringList());
        QCOMPARE(year_lines(), QStringList());
        // The unset address is told once, at start-up, with where to set it.
        const QString log = QString::fromUtf8(fixture->workdir.read(QStringLiteral("log.log")));
        QCOMPARE(log.count(unset_hint), 1);
        QVERIFY(log.contains(QStringLiteral("服务设置")));
    }

    // Once a day: at start-up, then at the first tick of another day, whatever its minute (the machine
    // may have slept through midnight); a year whose request still waits is not asked again.
    void once_a_day_and_never_twice()
    {
        LoopbackResponse slow = answer(small_2027);
        slow.delay_ms = 1500;
        fixture->server.set_response(QStringLiteral("/years/2027.json"), slow);
        start_panel(PanelFixture::unsettled);
        QCOMPARE(panel->holiday_year_requests.size(), 2);
        holiday_years::fetch(panel);  // both still wait
        panel->time_trigger_update(QStringLiteral("2026-12-15 09:08:00"));
        QVERIFY(wait_for_requests());
        QCOMPARE(years_asked(), (QStringList{"/years/2026.json", "/years/2027.json"}));

        set_clock(QStringLiteral("2026-12-15 23:59:00"));
        panel->time_trigger_update(QStringLiteral("2026-12-15 23:59:00"));
        set_clock(QStringLiteral("2026-12-16 07:33:00"));
        int from = fixture->server.requests().size();
        panel->time_trigger_update(QStringLiteral("2026-12-16 07:33:00"));
        panel->time_trigger_update(QStringLiteral("2026-12-16 07:34:00"));
        QVERIFY(wait_for_requests());
        QCOMPARE(years_asked(from), (QStringList{"/years/2026.json", "/years/2027.json"}));
        // The same file again is no update.
        QCOMPARE(year_lines().filter(QStringLiteral("[INFO] 节假日年度文件 2027 已更新")).size(), 1);
        QCOMPARE(year_lines().filter(QStringLiteral("[INFO] 节假日年度文件 2027 没有变化")).size(), 1);

        // The new year asks for itself and the one after; a changed file replaces the kept one.
        fixture->server.set_response(QStringLiteral("/years/2027.json"), answer(fixture_2027()));
        set_clock(QStringLiteral("2027-01-01 00:01:00"));
        from = fixture->server.requests().size();
        panel->time_trigger_update(QStringLiteral("2027-01-01 00:01:00"));
        QVERIFY(wait_for_requests());
        QCOMPARE(years_asked(from), (QStringList{"/years/2027.json", "/years/2028.json"}));
        QCOMPARE(fixture->workdir.read(kept_2027), fixture_2027());
        QCOMPARE(panel->day_kinds->kind_of(QDate(2027, 2, 8)).kind, QStringLiteral("春节"));
        QCOMPARE(year_lines().filter(QStringLiteral("[INFO] 节假日年度文件 2027 已更新")).size(), 2);
    }

    // A good file that cannot be kept (holidays/ cannot be made) still serves this run, and the log
    // says that it was not kept.
    void file_that_cannot_be_kept_serves_the_run()
    {
        fixture->workdir.write(QStringLiteral("holidays"), "a file where the folder should be");
        fixture->server.set_response(QStringLiteral("/years/2027.json"), answer(fixture_2027()));
        start_panel();
        QCOMPARE(panel->day_kinds->kind_of(QDate(2027, 2, 8)).kind, QStringLiteral("春节"));
        const QStringList lines = year_lines().filter(QStringLiteral("[ERROR] 节假日年度文件 2027 无法保存"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(QStringLiteral("holidays")), qPrintable(lines[0]));
    }

    // 确定 in 服务设置 asks at once with the new address: the year files (requests still waiting for the
    // former address are dropped), the forecast and the holiday list, without waiting for their minutes.
    // A file that comes while the list shows the program's own sources changes the list at once: 2 January
    // 2027 is a Saturday by law, a day of 元旦 by the file, and the note on the unknown year goes.
    void list_follows_a_new_file()
    {
        set_clock(QStringLiteral("2026-12-29 09:07:00"));
        qputenv("VANTOR_CONTENT_API_BASE", "");
        LoopbackResponse late = answer(fixture_2027());
        late.delay_ms = 300;
        fixture->server.set_response(QStringLiteral("/years/2027.json"), late);
        start_panel(PanelFixture::unsettled);
        QVERIFY2(panel->daily_schedule_label->text().contains(QStringLiteral("周六:   周末")),
                 qPrintable(panel->daily_schedule_label->text()));
        QVERIFY(panel->holiday_note_label->isVisibleTo(panel));
        QTRY_VERIFY2(panel->daily_schedule_label->text().contains(QStringLiteral("周六:   元旦")),
                     qPrintable(panel->daily_schedule_label->text()));
        QVERIFY(!panel->holiday_note_label->isVisibleTo(panel));
    }

    void settings_ok_asks_at_once()
    {
        qunsetenv("VANTOR_HOLIDAY_YEAR_BASE");
        // The former address, set in the file, accepts and never answers.
        fixture->workdir.write(QStringLiteral("config/service_setting.json"),
                               "{\"holiday_year_base\": \"" + fixture->server.base_url().toUtf8() + "/former\"}");
        LoopbackResponse silent;
        silent.delay_ms = 60000;
        fixture->server.set_response(QStringLiteral("/former/2026.json"), silent);
        fixture->server.set_response(QStringLiteral("/former/2027.json"), silent);
        const auto former_asked = [this] {
            int n = 0;
            for (const LoopbackRequest& r : fixture->server.requests())
                n += r.target.startsWith("/former/") ? 1 : 0;
            return n;
        };
        start_panel(PanelFixture::unsettled);
        QTRY_COMPARE(former_asked(), 2);
        // The start-up's forecast and holiday list have been answered: a refresh while one waits starts
        // none (the rule of every refresh).
        // The two former requests are all that still wait.
        QTRY_COMPARE(http_client::requests_in_flight(), 2);
        fixture->server.set_response(QStringLiteral("/years/2027.json"), answer(fixture_2027()));
        const int from = fixture->server.requests().size();

        panel->open_service_setting_view();
        auto* window = shown_window<ServiceSettingWindow>();
        QVERIFY(window);
        window->row(service_settings::Id::holiday_year)
            .field->setText(fixture->server.base_url() + QStringLiteral("/years/"));
        QTest::mouseClick(window->push_button_ok, Qt::LeftButton);
        QElapsedTimer took;
        took.start();
        QVERIFY(wait_for_requests());
        // Well before the former requests' 5 s: they were ended, not waited for.
        QVERIFY2(took.elapsed() < 4000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(year_lines().filter(QStringLiteral("timed out")).isEmpty());
        QCOMPARE(former_asked(), 2);

        QCOMPARE(years_asked(from), (QStringList{"/years/2026.json", "/years/2027.json"}));
        QStringList others;
        const QList<LoopbackRequest> requests = fixture->server.requests();
        for (int i = from; i < requests.size(); ++i)
            if (!requests[i].target.startsWith("/years/"))
                others << QString::fromUtf8(requests[i].target.split('?').first());
        others.sort();
        QCOMPARE(others, (QStringList{"/api/dm-jiejiari", "/weather/101210101.shtml"}));
        QCOMPARE(fixture->workdir.read(kept_2027), fixture_2027());
        QCOMPARE(panel->day_kinds->kind_of(QDate(2027, 2, 8)).kind, QStringLiteral("春节"));
    }
};

QTEST_MAIN(TestHolidayYears)
#include "test_holiday_years.moc"
