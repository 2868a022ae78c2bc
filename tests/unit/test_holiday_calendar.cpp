// The table of official day arrangements: every day of every year it shares with an independent reference,
// and days checked by hand against the State Council's notices.
#include <QFile>
#include <QMap>
#include <QtTest>

#include "calendar/holiday_calendar.h"
#include "workdir.h"

namespace {

// tests/fixtures/holiday_reference.txt, made by tools/gen_holiday_reference.js from a transcription of the
// notices made apart from the one behind the table. Where that transcription departed from the notices (19
// days, mostly 2004..2009) the reference is corrected to them; the reasons are in the generator.
struct Reference {
    struct Day {
        bool off = false;  // a day off; otherwise a make-up working day
        QString name;      // of a day off, in the reference's own words
    };
    QMap<qint64, Day> days;  // Julian day -> the days that do not follow their weekday
    int first_year = 0;
    int last_year = 0;

    static Reference load()
    {
        Reference ref;
        QFile file(fixture_path(QStringLiteral("holiday_reference.txt")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return ref;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('#')))
                continue;
            // <first day> <number of days> H <name> | <first day> <number of days> W
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QDate start = QDate::fromString(f.value(0), Qt::ISODate);
            const int count = f.value(1).toInt();
            const bool off = f.value(2) == QLatin1String("H");
            if (!start.isValid() || count < 1 || (!off && f.value(2) != QLatin1String("W")))
                qFatal("bad reference line: %s", qPrintable(line));
            for (int i = 0; i < count; ++i)
                ref.days[start.toJulianDay() + i] = {off, f.value(3)};
        }
        // The files run from the New Year break that starts in the December before their first year.
        ref.first_year = QDate::fromJulianDay(ref.days.firstKey()).year() + 1;
        ref.last_year = QDate::fromJulianDay(ref.days.lastKey()).year();
        return ref;
    }

    // The reference names the days of a break shared by 中秋 and 国庆 after both (国庆节和中秋节,
    // 中秋节和国庆节, 国庆节、中秋节); the table names the day of 中秋 itself 中秋节 and the others 国庆节.
    static QStringList names_for(const QString& name)
    {
        return name.split(QRegularExpression(QStringLiteral("和|、")), Qt::SkipEmptyParts);
    }
};

bool is_weekend(const QDate& d) { return d.dayOfWeek() >= 6; }

}  // namespace

class TestHolidayCalendar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void every_day_matches_reference();
    void known_days_data();
    void known_days();
    void coverage_data();
    void coverage();
    void weekday_text_data();
    void weekday_text();

private:
    Reference ref;
};

void TestHolidayCalendar::initTestCase()
{
    ref = Reference::load();
    QVERIFY2(!ref.days.isEmpty(), "reference missing");
    QCOMPARE(ref.first_year, 2000);
    QCOMPARE(ref.last_year, 2026);
}

void TestHolidayCalendar::every_day_matches_reference()
{
    // Every year of the table is one the reference has too.
    const int first = holiday_calendar::first_year();
    const int last = holiday_calendar::last_year();
    QVERIFY(first >= ref.first_year && last <= ref.last_year && first <= last);

    // The kinds must agree: a make-up working day in one is one in the other; a day off named in one is a
    // day off in the other, under a matching name where both name it. A weekend day may be named in one
    // and plain 周末 in the other: a notice that only joins a holiday to the weekend ("与周末连休") names
    // no weekend day, and the two transcriptions read that differently.
    QStringList faults;
    int named = 0;
    int make_up = 0;
    for (QDate day(first, 1, 1); day <= QDate(last, 12, 31); day = day.addDays(1)) {
        const QString got = holiday_calendar::day_kind(day);
        const QString date = day.toString(Qt::ISODate);
        const auto it = ref.days.constFind(day.toJulianDay());
        if (it == ref.days.cend()) {
            const bool ok = is_weekend(day) ? got != QStringLiteral("工作日") && got != QStringLiteral("调休日")
                                            : got == QStringLiteral("工作日");
            if (!ok)
                faults << date + ": " + got + " != plain " + (is_weekend(day) ? "weekend" : "working day");
        } else if (!it->off) {
            ++make_up;
            if (got != QStringLiteral("调休日"))
                faults << date + ": " + got + " != 调休日";
        } else {
            ++named;
            const bool ok =
                Reference::names_for(it->name).contains(got) || (is_weekend(day) && got == QStringLiteral("周末"));
            if (!ok)
                faults << date + ": " + got + " != " + it->name;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 days differ, first: %2")
                                              .arg(faults.size())
                                              .arg(faults.mid(0, 5).join(QStringLiteral("; ")))));
    // The loop met both kinds of exception in every year, not an empty reference.
    QVERIFY(named > 20 * (last - first + 1));
    QVERIFY(make_up > 2 * (last - first + 1));
}

void TestHolidayCalendar::known_days_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("kind");

    // 2026, from its notice: 春节 2月15日至23日 off, 2月14日 and 28日 (Saturdays) worked.
    QTest::newRow("2026 Friday before 春节") << QDate(2026, 2, 13) << "工作日";
    QTest::newRow("2026 Saturday worked") << QDate(2026, 2, 14) << "调休日";
    QTest::newRow("2026 春节 first day, a Sunday") << QDate(2026, 2, 15) << "春节";
    QTest::newRow("2026 春节 last day") << QDate(2026, 2, 23) << "春节";
    QTest::newRow("2026 day after 春节") << QDate(2026, 2, 24) << "工作日";
    QTest::newRow("2026 second Saturday worked") << QDate(2026, 2, 28) << "调休日";
    QTest::newRow("2026 plain Saturday") << QDate(2026, 3, 7) << "周末";
    QTest::newRow("2026 国庆 last day") << QDate(2026, 10, 7) << "国庆节";
    // A shared 中秋 and 国庆 break: the day of 中秋 itself is named after it.
    QTest::newRow("2025 中秋 in 国庆 break") << QDate(2025, 10, 6) << "中秋节";
    QTest::newRow("2025 国庆 around it") << QDate(2025, 10, 5) << "国庆节";
    // A break that starts in the year before.
    QTest::newRow("2007-12-29 worked for 2008 元旦") << QDate(2007, 12, 29) << "调休日";
    QTest::newRow("2007-12-31 off for 2008 元旦") << QDate(2007, 12, 31) << "元旦";
    // Days the table corrects in its source.
    QTest::newRow("2005-12-31 worked for 2006 元旦") << QDate(2005, 12, 31) << "调休日";
    QTest::newRow("2011 端午 range's Sunday") << QDate(2011, 6, 5) << "端午节";
    QTest::newRow("2015 anniversary last day") << QDate(2015, 9, 5) << "抗战胜利纪念日";
    // One-off days off and their names.
    QTest::newRow("2015 anniversary") << QDate(2015, 9, 3) << "抗战胜利纪念日";
    QTest::newRow("2015 anniversary make-up Sunday") << QDate(2015, 9, 6) << "调休日";
    QTest::newRow("2020 春节 extension") << QDate(2020, 2, 2) << "春节";
    QTest::newRow("2020 working again") << QDate(2020, 2, 3) << "工作日";
    // A single-day holiday joined to the weekend: the weekend stays plain, and no Saturday is worked.
    QTest::newRow("2016 清明, joined to the weekend") << QDate(2016, 4, 4) << "清明节";
    QTest::newRow("2016 the Saturday before") << QDate(2016, 4, 2) << "周末";
    // Range ends and beyond: the weekday alone.
    QTest::newRow("first covered day") << QDate(2004, 1, 1) << "元旦";
    QTest::newRow("2003 元旦, not covered") << QDate(2003, 1, 1) << "工作日";
    QTest::newRow("2027 元旦, not covered (Friday)") << QDate(2027, 1, 1) << "工作日";
    QTest::newRow("2027 Saturday") << QDate(2027, 1, 2) << "周末";
    QTest::newRow("far future Sunday") << QDate(2100, 1, 3) << "周末";
    QTest::newRow("invalid date") << QDate() << "";
}

void TestHolidayCalendar::known_days()
{
    QFETCH(QDate, date);
    QFETCH(QString, kind);
    QCOMPARE(holiday_calendar::day_kind(date), kind);
}

void TestHolidayCalendar::coverage_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("covered");
    QTest::newRow("2003") << 2003 << false;
    QTest::newRow("2004") << 2004 << true;
    QTest::newRow("2026") << 2026 << true;
    QTest::newRow("2027") << 2027 << false;
    QTest::newRow("0") << 0 << false;
}

void TestHolidayCalendar::coverage()
{
    QFETCH(int, year);
    QTEST(holiday_calendar::covers(year), "covered");
}

void TestHolidayCalendar::weekday_text_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("Monday") << QDate(2023, 2, 6) << "星期一";
    QTest::newRow("Wednesday") << QDate(2023, 2, 8) << "星期三";
    QTest::newRow("Saturday") << QDate(2023, 2, 4) << "星期六";
    QTest::newRow("Sunday") << QDate(2023, 2, 5) << "星期日";
    QTest::newRow("invalid") << QDate() << "";
}

void TestHolidayCalendar::weekday_text()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(holiday_calendar::weekday_text(date), text);
}

QTEST_MAIN(TestHolidayCalendar)
#include "test_holiday_calendar.moc"
