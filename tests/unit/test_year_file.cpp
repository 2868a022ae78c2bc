// The yearly holiday files: what a file must be to be used, the reader that fetches one from
// <holiday_year_base>/<year>.json, and the files kept in holidays/.
#include <QFile>
#include <QtTest>
#include <memory>

#include "calendar/year_file.h"
#include "config/holiday_year_files.h"
#include "config/service_settings.h"
#include "fetched.h"
#include "get_info/get_holiday_year_info.h"
#include "loopback_http_server.h"
#include "platform/failure.h"
#include "workdir.h"

Q_DECLARE_METATYPE(LoopbackResponse)

namespace {

// JSON written with single quotes (moc cannot read raw string literals).
QByteArray dq(QByteArray single_quoted) { return single_quoted.replace('\'', '"'); }

QByteArray day(const QString& name, const QString& date, bool off)
{
    return QStringLiteral("{\"name\": \"%1\", \"date\": \"%2\", \"isOffDay\": %3}")
        .arg(name, date, off ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

QByteArray file_of(int year, const QList<QByteArray>& days)
{
    QByteArray joined;
    for (const QByteArray& d : days)
        joined += (joined.isEmpty() ? "" : ", ") + d;
    return "{\"year\": " + QByteArray::number(year) + ", \"papers\": [], \"days\": [" + joined + "]}";
}

// count days off from 1 January on, one a day.
QByteArray consecutive_days(int year, int count)
{
    QList<QByteArray> days;
    for (int i = 0; i < count; ++i)
        days << day(QStringLiteral("春节"), QDate(year, 1, 1).addDays(i).toString(Qt::ISODate), true);
    return file_of(year, days);
}

QByteArray fixture_2027()
{
    QFile file(fixture_path(QStringLiteral("holiday_year/2027.json")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture holiday_year/2027.json");
    return file.readAll();
}

// The file with blanks after it, to a size in all.
QByteArray padded_to(const QByteArray& bytes, int size) { return bytes + QByteArray(size - bytes.size(), ' '); }

QString refusal_of(const QByteArray& bytes, int year)
{
    try {
        year_file::parse(bytes, year);
    } catch (const Failure& e) {
        return e.message();
    }
    return QString();
}

}  // namespace

class TestYearFile : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackHttpServer> server;

private slots:
    void initTestCase() { server = std::make_unique<LoopbackHttpServer>(); }
    void init() { qunsetenv("VANTOR_HOLIDAY_YEAR_BASE"); }
    void cleanupTestCase() { qunsetenv("VANTOR_HOLIDAY_YEAR_BASE"); }

    // ---- What a file must be ----

    void files_accepted_or_refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("refusal");  // a part of the refusal's message; "" when accepted
        QTest::addColumn<int>("days");         // days read when accepted

        const QByteArray good = fixture_2027();
        const QByteArray new_year = day(QStringLiteral("元旦"), QStringLiteral("2027-01-01"), true);
        const auto with = [&](const QByteArray& other) { return file_of(2027, {new_year, other}); };

        QTest::newRow("a year's file") << good << 2027 << "" << 32;
        QTest::newRow("a make-up day in December of the year before")
            << with(day(QStringLiteral("元旦"), QStringLiteral("2026-12-27"), false)) << 2027 << "" << 2;
        QTest::newRow("a break shared by two holidays")
            << with(day(QStringLiteral("中秋节、国庆节"), QStringLiteral("2027-10-01"), true)) << 2027 << "" << 2;
        QTest::newRow("60 days") << consecutive_days(2027, 60) << 2027 << "" << 60;
        QTest::newRow("8 KiB exactly") << padded_to(good, 8192) << 2027 << "" << 32;

        QTest::newRow("another year") << good << 2028 << "不是 2028 年的" << 0;
        QTest::newRow("year as text") << dq("{'year': '2027', 'days': [") + new_year + "]}" << 2027 << "\"year\"" << 0;
        QTest::newRow("no year") << dq("{'days': [") + new_year + "]}" << 2027 << "\"year\"" << 0;
        QTest::newRow("10,000 days") << consecutive_days(2027, 10000) << 2027 << "最多 8192 字节" << 0;
        QTest::newRow("61 days") << consecutive_days(2027, 61) << 2027 << "最多 60 天" << 0;
        QTest::newRow("over 8 KiB") << padded_to(good, 8193) << 2027 << "最多 8192 字节" << 0;
        QTest::newRow("a name that is no holiday")
            << with(day(QStringLiteral("圣诞节"), QStringLiteral("2027-12-25"), true)) << 2027 << "不是节假日的名称"
            << 0;
        QTest::newRow("one of two names no holiday")
            << with(day(QStringLiteral("国庆节、双十一"), QStringLiteral("2027-10-02"), true)) << 2027
            << "不是节假日的名称" << 0;
        QTest::newRow("an empty name") << with(day(QString(), QStringLiteral("2027-10-02"), true)) << 2027
                                       << "不是节假日的名称" << 0;
        QTest::newRow("a date in the year after")
            << with(day(QStringLiteral("元旦"), QStringLiteral("2028-01-01"), true)) << 2027 << "不在 2027 年内" << 0;
        QTest::newRow("November of the year before")
            << with(day(QStringLiteral("元旦"), QStringLiteral("2026-11-30"), false)) << 2027 << "不在 2027 年内" << 0;
        QTest::newRow("a date twice") << with(day(QStringLiteral("元旦"), QStringLiteral("2027-01-01"), false)) << 2027
                                      << "2027-01-01 出现了两次" << 0;
        QTest::newRow("no such day") << with(day(QStringLiteral("春节"), QStringLiteral("2027-02-30"), true)) << 2027
                                     << "yyyy-MM-dd" << 0;
        QTest::newRow("a date without its zeros")
            << with(day(QStringLiteral("春节"), QStringLiteral("2027-2-6"), true)) << 2027 << "yyyy-MM-dd" << 0;
        QTest::newRow("isOffDay as text")
            << file_of(2027, {dq("{'name': '元旦', 'date': '2027-01-01', 'isOffDay': 'true'}")}) << 2027 << "isOffDay"
            << 0;
        QTest::newRow("no isOffDay") << file_of(2027, {dq("{'name': '元旦', 'date': '2027-01-01'}")}) << 2027
                                     << "isOffDay" << 0;
        QTest::newRow("days an object") << dq("{'year': 2027, 'days': {'2027-01-01': true}}") << 2027 << "\"days\""
                                        << 0;
        QTest::newRow("a day that is no object") << file_of(2027, {dq("'2027-01-01'")}) << 2027 << "不是对象" << 0;
        QTest::newRow("no days") << file_of(2027, {}) << 2027 << "没有任何日子" << 0;
        QTest::newRow("not JSON") << QByteArray("<html><body>404 Not Found</body></html>") << 2027 << "不是有效的 JSON"
                                  << 0;
        QTest::newRow("empty") << QByteArray() << 2027 << "不是有效的 JSON" << 0;
        QTest::newRow("an array") << QByteArray("[") + new_year + "]" << 2027 << "不是 JSON 对象" << 0;
        QTest::newRow("nested too deep") << QByteArray(100, '[') + QByteArray(100, ']') << 2027 << "嵌套" << 0;
    }
    void files_accepted_or_refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, year);
        QFETCH(QString, refusal);
        QFETCH(int, days);
        if (refusal.isEmpty()) {
            const year_file::YearFile file = year_file::parse(bytes, year);
            QCOMPARE(file.year, year);
            QCOMPARE(file.days.size(), days);
        } else {
            const QString found = refusal_of(bytes, year);
            QVERIFY2(found.contains(refusal), qPrintable(found.isEmpty() ? QStringLiteral("accepted") : found));
        }
    }

    // The days come out in date order, each with its holiday and whether it is a day off or a make-up
    // working day, whatever the order of the file.
    void accepted_file_gives_each_day()
    {
        const QByteArray bytes = file_of(2027, {
                                                   day(QStringLiteral("春节"), QStringLiteral("2027-02-20"), false),
                                                   day(QStringLiteral("元旦"), QStringLiteral("2027-01-01"), true),
                                                   day(QStringLiteral("元旦"), QStringLiteral("2026-12-27"), false),
                                               });
        const year_file::YearFile file = year_file::parse(bytes, 2027);
        QCOMPARE(file.days.size(), 3);
        QCOMPARE(file.days[0].date, QDate(2026, 12, 27));
        QCOMPARE(file.days[0].name, QStringLiteral("元旦"));
        QVERIFY(!file.days[0].off);
        QCOMPARE(file.days[1].date, QDate(2027, 1, 1));
        QVERIFY(file.days[1].off);
        QCOMPARE(file.days[2].date, QDate(2027, 2, 20));
        QCOMPARE(file.days[2].name, QStringLiteral("春节"));
        QVERIFY(!file.days[2].off);
    }

    // ---- The reader ----

    void reader_data()
    {
        QTest::addColumn<LoopbackResponse>("answer");
        QTest::addColumn<QString>("refusal");  // "" when the file is read
        const QList<QPair<QByteArray, QByteArray>> json = {{"Content-Type", "application/json"}};
        QTest::newRow("the year's file") << LoopbackResponse{200, fixture_2027(), json} << "";
        QTest::newRow("served as plain text")
            << LoopbackResponse{200, fixture_2027(), {{"Content-Type", "text/plain"}}} << "";
        QTest::newRow("not there") << LoopbackResponse{404, "Not Found", {}} << "HTTP 状态 404";
        QTest::newRow("a page instead") << LoopbackResponse{200, "<html>维护中</html>", {}} << "不是有效的 JSON";
        QTest::newRow("another year's file")
            << LoopbackResponse{200, consecutive_days(2026, 3), json} << "不是 2027 年的";
        // Refused by the client before it is read whole.
        QTest::newRow("larger than a file may be")
            << LoopbackResponse{200, padded_to(fixture_2027(), 64 * 1024), json} << "larger than";
    }
    void reader()
    {
        QFETCH(LoopbackResponse, answer);
        QFETCH(QString, refusal);
        server->set_response(QStringLiteral("/years/2027.json"), answer);
        qputenv("VANTOR_HOLIDAY_YEAR_BASE", (server->base_url() + QStringLiteral("/years")).toUtf8());

        const http_client::Request request = get_holiday_year_info::year_request(2027);
        QCOMPARE(request.url, server->base_url() + QStringLiteral("/years/2027.json"));
        QCOMPARE(request.connect_timeout_ms, 2000L);
        QCOMPARE(request.total_timeout_ms, 5000L);
        QCOMPARE(request.max_body_bytes, qint64(8192));
        try {
            // As the panel takes the answer: the request's failure, or the file read from its answer.
            const year_file::YearFile file = get_holiday_year_info::year_file_of(fetched(request).value(), 2027);
            QVERIFY2(refusal.isEmpty(), "a refused answer was read");
            QCOMPARE(file.days.size(), 32);
        } catch (const Failure& e) {
            QVERIFY2(!refusal.isEmpty() && e.message().contains(refusal), qPrintable(e.message()));
        }
        QCOMPARE(server->requests().last().target, QByteArray("/years/2027.json"));
    }

    void reader_without_an_address_names_the_setting()
    {
        TempWorkdir dir;
        try {
            get_holiday_year_info::year_request(2027);
            QFAIL("a request was built without an address");
        } catch (const service_settings::NotSet& e) {
            QVERIFY2(e.advice().contains(QStringLiteral("holiday_year_base")), qPrintable(e.advice()));
            QVERIFY2(e.message().contains(QStringLiteral("VANTOR_HOLIDAY_YEAR_BASE")), qPrintable(e.message()));
        }
    }

    // ---- The kept files ----

    // Bytes are kept as they came, and only once accepted: refused bytes leave the kept file as it was.
    void store_keeps_accepted_bytes_only()
    {
        TempWorkdir dir;
        const QByteArray good = fixture_2027();
        QCOMPARE(holiday_year_files::store(2027, good).days.size(), 32);
        QCOMPARE(dir.read(QStringLiteral("holidays/2027.json")), good);
        QCOMPARE(holiday_year_files::kept_bytes(2027), good);

        for (const QByteArray& bad : {QByteArray("<html>502 Bad Gateway</html>"), consecutive_days(2026, 3),
                                      QByteArray(), padded_to(good, 9000)}) {
            QVERIFY_EXCEPTION_THROWN(holiday_year_files::store(2027, bad), Failure);
            QCOMPARE(dir.read(QStringLiteral("holidays/2027.json")), good);
        }
        // Nothing is written for a year that is not the file's, nor outside the years kept.
        QVERIFY_EXCEPTION_THROWN(holiday_year_files::store(2028, good), Failure);
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("holidays/2028.json"))));
        QVERIFY_EXCEPTION_THROWN(holiday_year_files::store(2101, consecutive_days(2101, 1)), Failure);
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("holidays/2101.json"))));
        // No temporary file is left beside the kept one.
        QCOMPARE(QDir(dir.file(QStringLiteral("holidays"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("2027.json")});
    }

    // Every kept year is read; a kept file that is refused is named with the reason and left where it is;
    // names that are no kept year are not looked at.
    void load_reads_every_kept_year()
    {
        TempWorkdir dir;
        QCOMPARE(holiday_year_files::load_all().files.size(), 0);  // no folder yet

        dir.write(QStringLiteral("holidays/2027.json"), fixture_2027());
        dir.write(QStringLiteral("holidays/1901.json"), consecutive_days(1901, 2));
        const QByteArray wrong_year = consecutive_days(2025, 2);
        dir.write(QStringLiteral("holidays/2026.json"), wrong_year);
        dir.write(QStringLiteral("holidays/2028.json"), "{\"year\": 2028, \"days\": [");  // cut short
        dir.write(QStringLiteral("holidays/2029.json"), padded_to(consecutive_days(2029, 2), 100000));
        dir.write(QStringLiteral("holidays/1900.json"), consecutive_days(1900, 2));  // before the lunar table
        dir.write(QStringLiteral("holidays/2027.json.Ab12Cd"), "left by a write cut short");
        dir.write(QStringLiteral("holidays/notes.json"), "{}");

        const holiday_year_files::Kept kept = holiday_year_files::load_all();
        QCOMPARE(kept.files.size(), 2);
        QCOMPARE(kept.files[0].year, 1901);
        QCOMPARE(kept.files[1].year, 2027);
        QCOMPARE(kept.files[1].days.size(), 32);
        QCOMPARE(kept.problems.size(), 3);
        QVERIFY2(kept.problems[0].contains(QStringLiteral("holidays/2026.json")) &&
                     kept.problems[0].contains(QStringLiteral("不是 2026 年的")),
                 qPrintable(kept.problems[0]));
        QVERIFY2(kept.problems[1].contains(QStringLiteral("holidays/2028.json")) &&
                     kept.problems[1].contains(QStringLiteral("JSON")),
                 qPrintable(kept.problems[1]));
        QVERIFY2(kept.problems[2].contains(QStringLiteral("holidays/2029.json")) &&
                     kept.problems[2].contains(QStringLiteral("100000 字节")),
                 qPrintable(kept.problems[2]));
        QCOMPARE(dir.read(QStringLiteral("holidays/2026.json")), wrong_year);
    }
};

QTEST_MAIN(TestYearFile)
#include "test_year_file.moc"
