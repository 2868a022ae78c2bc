// The calendar exported as iCalendar: the format's rules (folding, line ends, escaping, alarm triggers),
// and a whole export read back by a real parser (python3-icalendar): every event's date against the
// holiday table and the recurrence rules, the yearly rule only where the date is yearly, the alarms.
#include <QFile>
#include <QProcess>
#include <QtTest>

#include "calendar/day_kinds.h"
#include "calendar/holiday_calendar.h"
#include "calendar/ical_export.h"
#include "calendar/lunar_calendar.h"
#include "calendar/personal_dates.h"
#include "workdir.h"

using personal_dates::PersonalDate;

namespace {

struct Event {
    QString uid, category, summary, freq;
    QDate start, end;
    QList<int> triggers;  // minutes from the start of the day
};

// The export as the parser reads it.
QList<Event> parsed(const QByteArray& ics)
{
    QTemporaryFile file;
    if (!file.open())
        qFatal("no temporary file");
    file.write(ics);
    file.flush();
    QProcess reader;
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    reader.start(python, {source_path(QStringLiteral("tests/support/ical_events.py")), file.fileName()});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        qFatal("the iCalendar reader failed: %s", reader.readAllStandardError().constData());
    QList<Event> events;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        Event e{f[0], f[3], f[4], f[5], QDate::fromString(f[1], Qt::ISODate), QDate::fromString(f[2], Qt::ISODate), {}};
        if (f[6] != QLatin1String("-"))
            for (const QString& t : f[6].split(QLatin1Char(',')))
                e.triggers << t.toInt();
        events << e;
    }
    return events;
}

// What libical, the parser of the GNOME calendar stack, reads of the export: "events N alarms N errors N"
// and each error.
QStringList libical_reading(const QByteArray& ics)
{
    QTemporaryFile file;
    if (!file.open())
        qFatal("no temporary file");
    file.write(ics);
    file.flush();
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {source_path(QStringLiteral("tests/support/ical_libical_check.py")), file.fileName()});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        qFatal("libical's reader failed: %s %s", reader.readAllStandardOutput().constData(),
               reader.readAllStandardError().constData());
    return QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

PersonalDate personal(const QString& name, personal_dates::Calendar calendar, int month, int day,
                      std::optional<int> origin)
{
    PersonalDate date;
    date.name = name;
    date.calendar = calendar;
    date.month = month;
    date.day = day;
    date.origin_year = origin;
    return date;
}

}  // namespace

class TestIcalExport : public QObject {
    Q_OBJECT

private slots:
    void folding_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("short") << QByteArray("SUMMARY:春节");
        QTest::newRow("ASCII, 200 octets") << "DESCRIPTION:" + QByteArray(188, 'a');
        QTest::newRow("Chinese across the fold")
            << QStringLiteral("SUMMARY:a%1").arg(QString(60, QChar(0x5b57))).toUtf8();
        QTest::newRow("exactly 75") << "X:" + QByteArray(73, 'b');
    }
    void folding()
    {
        QFETCH(QByteArray, line);
        const QByteArray out = ical_export::folded(line);
        const QList<QByteArray> parts = out.split('\n');
        for (int i = 0; i < parts.size(); ++i) {
            QByteArray part = parts[i];
            if (i + 1 < parts.size()) {
                QVERIFY(part.endsWith('\r'));
                part.chop(1);
            }
            QVERIFY2(part.size() <= 75, part.constData());
            if (i > 0)
                QVERIFY(part.startsWith(' '));
            // Each piece is whole UTF-8.
            QCOMPARE(QString::fromUtf8(part).toUtf8(), part);
        }
        QByteArray unfolded = out;
        unfolded.replace("\r\n ", "");
        QCOMPARE(unfolded, line);
        QCOMPARE(parts.size() > 1, line.size() > 75);
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << QStringLiteral("妈妈生日") << QStringLiteral("妈妈生日");
        QTest::newRow("marks") << QStringLiteral("a,b;c\\d") << QStringLiteral("a\\,b\\;c\\\\d");
        QTest::newRow("lines") << QStringLiteral("a\r\nb\nc") << QStringLiteral("a\\nb\\nc");
    }
    void escaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(ical_export::escaped_text(text), escaped);
    }

    void triggers_data()
    {
        QTest::addColumn<int>("days_before");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("on the day at 9") << 0 << QTime(9, 0) << QStringLiteral("PT9H");
        QTest::newRow("on the day at 0") << 0 << QTime(0, 0) << QStringLiteral("PT0H");
        QTest::newRow("a day before at 9") << 1 << QTime(9, 0) << QStringLiteral("-PT15H");
        QTest::newRow("a day before at 0") << 1 << QTime(0, 0) << QStringLiteral("-P1D");
        QTest::newRow("7 days before at 8:30") << 7 << QTime(8, 30) << QStringLiteral("-P6DT15H30M");
        QTest::newRow("3 days before at 23:59") << 3 << QTime(23, 59) << QStringLiteral("-P2DT1M");
    }
    void triggers()
    {
        QFETCH(int, days_before);
        QFETCH(QTime, time);
        QFETCH(QString, trigger);
        QCOMPARE(ical_export::trigger(days_before, time), trigger);
    }

    // A whole export, read back by the parser.
    void read_back()
    {
        DayKinds days;
        PersonalDate mother = personal(QStringLiteral("妈妈生日"), personal_dates::Calendar::lunar, 3, 8, 1964);
        mother.remind_days_before = {1};
        PersonalDate wedding =
            personal(QStringLiteral("结婚纪念日, 第一次"), personal_dates::Calendar::solar, 5, 20, 2021);
        wedding.kind = personal_dates::Kind::anniversary;
        wedding.remind_on_day = false;
        wedding.remind_days_before = {7};
        wedding.remind_at = QTime(8, 30);
        const PersonalDate leap_day = personal(QStringLiteral("闰日"), personal_dates::Calendar::solar, 2, 29, 2000);
        PersonalDate once = personal(QStringLiteral("考试"), personal_dates::Calendar::solar, 6, 7, 2027);
        once.yearly = false;
        once.remind_on_day = false;

        const QDateTime stamp(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
        const QByteArray ics = ical_export::calendar(days, {mother, wedding, leap_day, once}, {2026, 2027}, stamp);
        // The form: CRLF lines of at most 75 octets.
        QVERIFY(ics.endsWith("END:VCALENDAR\r\n"));
        for (const QByteArray& line : ics.split('\n')) {
            QVERIFY2(line.isEmpty() || line.endsWith('\r'), line.constData());
            QVERIFY2(line.size() <= 76, line.constData());
        }
        QVERIFY(ics.contains("DTSTAMP:20260105T080000Z\r\n"));

        const QList<Event> events = parsed(ics);
        QSet<QString> uids;
        for (const Event& e : events)
            uids.insert(e.uid);
        QCOMPARE(uids.size(), events.size());

        // Days off and make-up days of 2026: exactly the table's.
        QSet<QDate> off, work;
        for (const Event& e : events) {
            QVERIFY(e.end > e.start);
            for (QDate d = e.start; d < e.end; d = d.addDays(1)) {
                if (e.category == QStringLiteral("放假")) {
                    QVERIFY(!off.contains(d));
                    off.insert(d);
                    if (d.year() == 2026)
                        QCOMPARE(e.summary, holiday_calendar::day_kind(d) + QStringLiteral(" 休"));
                } else if (e.category == QStringLiteral("调休上班")) {
                    work.insert(d);
                }
            }
        }
        for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(1)) {
            const QString kind = holiday_calendar::day_kind(d);
            const bool table_off =
                kind != QStringLiteral("工作日") && kind != QStringLiteral("周末") && kind != QStringLiteral("调休日");
            QCOMPARE(off.contains(d), table_off);
            QCOMPARE(work.contains(d), kind == QStringLiteral("调休日"));
        }
        // 2027 is after the table: the law's days off (春节 is 除夕 to 初三), no make-up day known.
        QVERIFY(off.contains(QDate(2027, 2, 5)) && off.contains(QDate(2027, 2, 8)) && !off.contains(QDate(2027, 2, 9)));
        QVERIFY(off.contains(QDate(2027, 10, 1)));
        QVERIFY(std::none_of(work.begin(), work.end(), [](const QDate& d) { return d.year() == 2027; }));

        // Festivals and solar terms, 2 years of each.
        int festivals = 0, terms = 0;
        bool spring = false, qingming = false;
        for (const Event& e : events) {
            if (e.category == QStringLiteral("传统节日")) {
                ++festivals;
                spring |= e.summary == QStringLiteral("春节") && e.start == QDate(2026, 2, 17);
            } else if (e.category == QStringLiteral("节气")) {
                ++terms;
                qingming |= e.summary == QStringLiteral("清明") && e.start == QDate(2026, 4, 5);
                QCOMPARE(e.start, lunar_calendar::term_date(e.start.year(), lunar_calendar::solar_term_index(e.start)));
            }
        }
        QCOMPARE(festivals, 22);
        QCOMPARE(terms, 48);
        QVERIFY(spring);
        QVERIFY(qingming);

        // Personal dates: the lunar one each year on its own day, with its count; the yearly Gregorian
        // one with its rule; 2月29日 each year on 28 February; the once one in its year alone.
        QList<Event> mine;
        for (const Event& e : events)
            if (e.category == QStringLiteral("纪念日"))
                mine << e;
        std::sort(mine.begin(), mine.end(), [](const Event& a, const Event& b) { return a.start < b.start; });
        QCOMPARE(mine.size(), 6);
        const QDate mother_2026 = personal_dates::occurrence_in(mother, 2026);
        const QDate mother_2027 = personal_dates::occurrence_in(mother, 2027);
        QCOMPARE(lunar_calendar::from_solar(mother_2027).month, 3);
        QCOMPARE(lunar_calendar::from_solar(mother_2027).day, 8);
        const auto find = [&](const QDate& start) {
            const auto it = std::find_if(mine.begin(), mine.end(), [&](const Event& e) { return e.start == start; });
            return it == mine.end() ? Event{} : *it;
        };
        QCOMPARE(find(mother_2026).summary, QStringLiteral("妈妈生日 (农历三月初八) · 62 岁"));
        QCOMPARE(find(mother_2026).freq, QStringLiteral("-"));
        QCOMPARE(find(mother_2026).triggers, (QList<int>{9 * 60, -15 * 60}));
        QCOMPARE(find(mother_2027).summary, QStringLiteral("妈妈生日 (农历三月初八) · 63 岁"));
        QCOMPARE(find(QDate(2026, 5, 20)).summary, QStringLiteral("结婚纪念日, 第一次"));
        QCOMPARE(find(QDate(2026, 5, 20)).freq, QStringLiteral("YEARLY"));
        QCOMPARE(find(QDate(2026, 5, 20)).triggers, (QList<int>{-(7 * 24 * 60) + 8 * 60 + 30}));
        QVERIFY(find(QDate(2027, 5, 20)).uid.isEmpty());  // the rule carries it
        QCOMPARE(find(QDate(2026, 2, 28)).summary, QStringLiteral("闰日 · 26 岁"));
        QCOMPARE(find(QDate(2026, 2, 28)).freq, QStringLiteral("-"));
        QCOMPARE(find(QDate(2027, 2, 28)).summary, QStringLiteral("闰日 · 27 岁"));
        QCOMPARE(find(QDate(2027, 6, 7)).summary, QStringLiteral("考试"));
        QVERIFY(find(QDate(2027, 6, 7)).triggers.isEmpty());

        // libical reads every event and alarm, and finds nothing it cannot parse.
        int alarm_count = 0;
        for (const Event& e : events)
            alarm_count += e.triggers.size();
        const QStringList libical = libical_reading(ics);
        QCOMPARE(libical.value(0), QStringLiteral("events %1 alarms %2 errors 0").arg(events.size()).arg(alarm_count));

        // The same export again: the same UIDs, so a calendar replaces the events it has.
        QCOMPARE(ical_export::calendar(days, {mother, wedding, leap_day, once}, {2026, 2027}, stamp), ics);
    }
};

QTEST_GUILESS_MAIN(TestIcalExport)
#include "test_ical_export.moc"
