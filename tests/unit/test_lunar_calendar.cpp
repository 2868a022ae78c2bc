// The lunar calendar converter and the solar-term lookup: every day of 1901..2100 against an independent
// reference, and well-known dates checked by hand.
#include <QFile>
#include <QMap>
#include <QtTest>

#include "calendar/lunar_calendar.h"
#include "workdir.h"

using lunar_calendar::LunarDate;

namespace {

// tests/fixtures/lunar_reference.txt, made by tools/gen_lunar_reference.js from a calendar computation that
// shares nothing with the one behind the converter's tables. It was compared with the converter's source
// and disagreed in four months only (1914, 1916, 1920: new moons between midnight in Beijing local time and
// midnight in UTC+8; 2057: a new moon seconds from midnight); those are corrected in the reference to the
// calendars as published, which the widely copied Observatory-derived year table agrees with. The reasons
// are in the generator.
struct Reference {
    struct Year {
        QDate new_year;
        // Number of the month that is repeated, 0 for a year without a leap month.
        int leap = 0;
        // A leap month has its own digit right after the ordinary month of the same number, so a
        // leap year has 13 digits.
        QString lengths;  // one digit per month in order, 1 = 30 days
    };
    // Keyed by lunar year. It starts at 1900 because January 1901 still belongs to lunar 1900.
    QMap<int, Year> years;
    QMap<int, QList<int>> term_days;  // year -> 24 days of month, 小寒 first

    // Lines of an unexpected shape are skipped and a file that cannot be opened gives an empty
    // result; no error is reported here. The size checks in initTestCase() turn missing entries
    // into a failure.
    static Reference load()
    {
        Reference ref;
        QFile file(fixture_path(QStringLiteral("lunar_reference.txt")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return ref;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A Y line has five fields: the mark, the lunar year, its first day as an ISO date,
            // the leap month and the month lengths. value(0) gives an empty string for a blank
            // line, where f[0] would be out of range.
            if (f.value(0) == QLatin1String("Y") && f.size() == 5) {
                ref.years[f[1].toInt()] = {QDate::fromString(f[2], Qt::ISODate), f[3].toInt(), f[4]};
            } else if (f.value(0) == QLatin1String("T") && f.size() == 26) {
                // A T line has 26 fields: the mark, the solar year and 24 days of the month in
                // fields 2 to 25.
                QList<int> days;
                for (int i = 2; i < 26; ++i)
                    days << f[i].toInt();
                ref.term_days[f[1].toInt()] = days;
            }
        }
        return ref;
    }
};

// Text for failure messages: the first day of 闰二月 2023 becomes "2023-leap 2-1".
QString describe(const LunarDate& d)
{
    if (!d.valid)
        return QStringLiteral("invalid");
    return QStringLiteral("%1-%2%3-%4").arg(d.year).arg(d.leap ? "leap " : "").arg(d.month).arg(d.day);
}

}  // namespace

class TestLunarCalendar : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before the other slots and runs none of them if it fails, so they may
    // rely on a loaded reference.
    void initTestCase();
    void every_day_lunar_date_matches_reference();
    void every_day_solar_term_matches_reference();
    void lunar_to_solar_inverts_every_day();
    void term_dates_match_reference();
    void impossible_lunar_dates_data();
    void impossible_lunar_dates();
    void stem_branches_data();
    void stem_branches();
    void known_dates_data();
    void known_dates();
    void solar_terms_data();
    void solar_terms();
    void range_ends_data();
    void range_ends();
    void names_data();
    void names();

private:
    // Filled once in initTestCase() and shared by the tests that compare against it.
    Reference ref;
};

void TestLunarCalendar::initTestCase()
{
    ref = Reference::load();
    QCOMPARE(ref.years.size(), 201);      // lunar years 1900..2100
    QCOMPARE(ref.term_days.size(), 200);  // 1901..2100
}

void TestLunarCalendar::every_day_lunar_date_matches_reference()
{
    // Expected lunar date of every day, laid out from the reference's years.
    QMap<qint64, LunarDate> expected;
    // Lays the years out day by day from their first day, giving each Julian day number its lunar
    // date.
    for (auto it = ref.years.cbegin(); it != ref.years.cend(); ++it) {
        qint64 jd = it->new_year.toJulianDay();
        int month = 1;
        bool leap = false;
        for (const QChar c : it->lengths) {
            const int days = c == QLatin1Char('1') ? 30 : 29;
            for (int day = 1; day <= days; ++day)
                expected[jd++] = LunarDate{true, it.key(), month, leap, day};
            // Decides what the next digit stands for. With leap = 2 the digits run: month 1, month
            // 2, leap month 2, month 3. Without the !leap test the loop would stay in the leap
            // month to the end of the year.
            if (it->leap == month && !leap) {
                leap = true;
            } else {
                leap = false;
                ++month;
            }
        }
        // Each year ends where the next begins.
        if (ref.years.contains(it.key() + 1))
            QCOMPARE(QDate::fromJulianDay(jd), ref.years[it.key() + 1].new_year);
    }

    // Differences are collected, not reported at the first one, so that a failure shows how many
    // days are wrong and lists the first five.
    QStringList faults;
    for (QDate day(1901, 1, 1); day <= QDate(2100, 12, 31); day = day.addDays(1)) {
        // A day absent from the map yields a default LunarDate, which the next check rejects by
        // its valid flag.
        const LunarDate want = expected.value(day.toJulianDay());
        QVERIFY2(want.valid, qPrintable(day.toString(Qt::ISODate) + " missing from the reference"));
        const LunarDate got = lunar_calendar::from_solar(day);
        if (!got.valid || got.year != want.year || got.month != want.month || got.leap != want.leap ||
            got.day != want.day)
            faults << day.toString(Qt::ISODate) + ": " + describe(got) + " != " + describe(want);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 days differ, first: %2")
                                              .arg(faults.size())
                                              .arg(faults.mid(0, 5).join(QStringLiteral("; ")))));
}

void TestLunarCalendar::every_day_solar_term_matches_reference()
{
    QStringList faults;
    int term_days = 0;
    for (QDate day(1901, 1, 1); day <= QDate(2100, 12, 31); day = day.addDays(1)) {
        // -1 stands for a day without a solar term, the same value solar_term_index() is expected
        // to return.
        int want = -1;
        // Two terms fall in each month, so only two indexes need looking at: for February k is 2
        // and 3, and 2 is 立春.
        for (int k = 2 * (day.month() - 1); k < 2 * day.month(); ++k) {
            if (ref.term_days[day.year()][k] == day.day())
                want = k;
        }
        if (want >= 0)
            ++term_days;
        const int got = lunar_calendar::solar_term_index(day);
        const QString name = lunar_calendar::solar_term(day);
        // The index and the name are checked together: the name must be 无 when there is no term
        // and term_name() of the index otherwise.
        if (got != want || name != (want < 0 ? QStringLiteral("无") : lunar_calendar::term_name(want)))
            faults << QStringLiteral("%1: %2 (%3) != %4").arg(day.toString(Qt::ISODate), name).arg(got).arg(want);
    }
    // Proves that each reference term was met on a day of its own: 200 years of 24 terms make
    // 4800. An impossible day or two terms on one day would lower the count.
    QCOMPARE(term_days, 200 * 24);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 days differ, first: %2")
                                              .arg(faults.size())
                                              .arg(faults.mid(0, 5).join(QStringLiteral("; ")))));
}

// Every day back from its lunar date, and each month's length from where the next one begins.
void TestLunarCalendar::lunar_to_solar_inverts_every_day()
{
    QStringList faults;
    for (QDate day(1901, 1, 1); day <= QDate(2100, 12, 31); day = day.addDays(1)) {
        const LunarDate d = lunar_calendar::from_solar(day);
        // The leap flag has to go back in: 2023-03-22 is day 1 of leap month 2, and without the
        // flag the date would mean the first day of the ordinary second month.
        const QDate back = lunar_calendar::to_solar(d.year, d.month, d.day, d.leap);
        if (back != day)
            faults << day.toString(Qt::ISODate) + " -> " + describe(d) + " -> " + back.toString(Qt::ISODate);
        // If tomorrow is day 1, today's day number is the length of its month. 2023-03-21 is 二月三十
        // and the next day starts 闰二月, so days_in_month() must say 30 for the ordinary month 2.
        const LunarDate next = lunar_calendar::from_solar(day.addDays(1));
        if (next.valid && next.day == 1 && lunar_calendar::days_in_month(d.year, d.month, d.leap) != d.day)
            faults << describe(d) + QStringLiteral(" is the last day, days_in_month says %1")
                                        .arg(lunar_calendar::days_in_month(d.year, d.month, d.leap));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, first: %2")
                                              .arg(faults.size())
                                              .arg(faults.mid(0, 5).join(QStringLiteral("; ")))));
}

void TestLunarCalendar::term_dates_match_reference()
{
    // Index k gives the month as k / 2 + 1: 0 and 1 are January, 22 and 23 December.
    for (int year = 1901; year <= 2100; ++year)
        for (int k = 0; k < 24; ++k)
            QCOMPARE(lunar_calendar::term_date(year, k), QDate(year, k / 2 + 1, ref.term_days[year][k]));
    // Years next to the table and the index one past the last must give an invalid QDate.
    QVERIFY(!lunar_calendar::term_date(1900, 0).isValid());
    QVERIFY(!lunar_calendar::term_date(2101, 0).isValid());
    QVERIFY(!lunar_calendar::term_date(2026, 24).isValid());
}

void TestLunarCalendar::impossible_lunar_dates_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("leap");
    // Month 2 exists in 2024, but not as a leap month; the flag must not be ignored.
    QTest::newRow("a leap month the year has not") << 2024 << 2 << 1 << true;
    QTest::newRow("三十 of a month of 29 days") << 2026 << 12 << 30 << false;  // 2027-02-05 is 廿九, 除夕
    QTest::newRow("month 13") << 2026 << 13 << 1 << false;
    QTest::newRow("day 0") << 2026 << 1 << 0 << false;
    // This row and the next lie one year outside the lunar years 1900 to 2100.
    QTest::newRow("before the table") << 1899 << 1 << 1 << false;
    QTest::newRow("after the table") << 2101 << 1 << 1 << false;
}

void TestLunarCalendar::impossible_lunar_dates()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, leap);
    // An invalid QDate is the only sign of an impossible lunar date.
    QVERIFY(!lunar_calendar::to_solar(year, month, day, leap).isValid());
}

// Stem-branch names of days and months as almanacs print them.
void TestLunarCalendar::stem_branches_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    // The month name follows the solar terms: 寒露, which opens the next month, comes about a week
    // after 1 October, so this is still the 酉 month.
    QTest::newRow("1949-10-01") << QDate(1949, 10, 1) << QStringLiteral("癸酉") << QStringLiteral("甲子");
    QTest::newRow("2000-01-01") << QDate(2000, 1, 1) << QStringLiteral("丙子") << QStringLiteral("戊午");
    // 立春 2023 fell on 4 February: the 寅 month begins that day, not at the lunar new year.
    QTest::newRow("the day before 立春 2023") << QDate(2023, 2, 3) << QStringLiteral("癸丑") << QStringLiteral("壬辰");
    // Both names move on by one from the row before: the month from 癸丑 to 甲寅, the day from 壬辰 to
    // 癸巳.
    QTest::newRow("立春 2023") << QDate(2023, 2, 4) << QStringLiteral("甲寅") << QStringLiteral("癸巳");
    // 小寒 of January 2024 (the 6th) begins the 丑 month of the year 癸卯.
    QTest::newRow("before 小寒 2024") << QDate(2024, 1, 5) << QStringLiteral("甲子") << QStringLiteral("戊辰");
    QTest::newRow("小寒 2024") << QDate(2024, 1, 6) << QStringLiteral("乙丑") << QStringLiteral("己巳");
    // The lunar new year does not change the month name, which has been 丙寅 since 立春 on 4 February.
    // The day is 35 after 己巳 of 6 January: place 5 in the cycle of 60, counted from 0, becomes 40,
    // which is 甲辰.
    QTest::newRow("春节 2024") << QDate(2024, 2, 10) << QStringLiteral("丙寅") << QStringLiteral("甲辰");
    // Both names are empty here, the day's too, although the lunar date of this day is within the
    // converter's range.
    QTest::newRow("outside the term table") << QDate(1900, 12, 31) << QString() << QString();
}

void TestLunarCalendar::stem_branches()
{
    QFETCH(QDate, date);
    // QTEST compares the value with the named column of the current row, so no QFETCH is needed
    // for the expected names.
    QTEST(lunar_calendar::month_stem_branch(date), "month");
    QTEST(lunar_calendar::day_stem_branch(date), "day");
}

void TestLunarCalendar::known_dates_data()
{
    QTest::addColumn<QDate>("date");
    // The expected text has the lunar year in digits, month and day, then the year's stem-branch
    // name and its animal. Qt Test converts the plain literals to QString for this column.
    QTest::addColumn<QString>("text");

    // The lunar year turns at the new year: before 立春 in 2023, after it in 2024.
    QTest::newRow("2023 new year eve") << QDate(2023, 1, 21) << "二〇二二年腊月三十 壬寅年 (虎年)";
    QTest::newRow("2023 new year") << QDate(2023, 1, 22) << "二〇二三年正月初一 癸卯年 (兔年)";
    QTest::newRow("2023 before 立春") << QDate(2023, 2, 3) << "二〇二三年正月十三 癸卯年 (兔年)";
    QTest::newRow("2023 立春") << QDate(2023, 2, 4) << "二〇二三年正月十四 癸卯年 (兔年)";
    QTest::newRow("2023 正月二十") << QDate(2023, 2, 10) << "二〇二三年正月二十 癸卯年 (兔年)";
    // 立春 has come, yet the year is still 癸卯: the year's name turns at the lunar new year, while
    // month_stem_branch() turns at the solar term.
    QTest::newRow("2024 立春, old year") << QDate(2024, 2, 4) << "二〇二三年腊月廿五 癸卯年 (兔年)";
    QTest::newRow("2024 new year") << QDate(2024, 2, 10) << "二〇二四年正月初一 甲辰年 (龙年)";
    // Leap months
    QTest::newRow("2023 闰二月") << QDate(2023, 3, 22) << "二〇二三年闰二月初一 癸卯年 (兔年)";
    // The day before 闰二月初一, so the ordinary second month has 30 days and the leap month follows it
    // directly.
    QTest::newRow("2023 二月 last") << QDate(2023, 3, 21) << "二〇二三年二月三十 癸卯年 (兔年)";
    QTest::newRow("2023 三月") << QDate(2023, 4, 20) << "二〇二三年三月初一 癸卯年 (兔年)";
    QTest::newRow("2020 闰四月") << QDate(2020, 5, 23) << "二〇二〇年闰四月初一 庚子年 (鼠年)";
    QTest::newRow("2025 闰六月") << QDate(2025, 7, 25) << "二〇二五年闰六月初一 乙巳年 (蛇年)";
    // The eleventh month is written 冬月, and the leap mark goes in front of that name.
    QTest::newRow("2033 闰十一月") << QDate(2033, 12, 22) << "二〇三三年闰冬月初一 癸丑年 (牛年)";
    // Spread over the range
    QTest::newRow("first day") << QDate(1901, 1, 1) << "一九〇〇年冬月十一 庚子年 (鼠年)";
    QTest::newRow("1912 new year") << QDate(1912, 2, 18) << "一九一二年正月初一 壬子年 (鼠年)";
    QTest::newRow("1949-10-01") << QDate(1949, 10, 1) << "一九四九年八月初十 己丑年 (牛年)";
    QTest::newRow("1984 new year") << QDate(1984, 2, 2) << "一九八四年正月初一 甲子年 (鼠年)";
    QTest::newRow("2000 new year") << QDate(2000, 2, 5) << "二〇〇〇年正月初一 庚辰年 (龙年)";
    QTest::newRow("2024 中秋") << QDate(2024, 9, 17) << "二〇二四年八月十五 甲辰年 (龙年)";
    // The months the two computations disagreed on (see the reference's notes)
    QTest::newRow("1916 new year") << QDate(1916, 2, 3) << "一九一六年正月初一 丙辰年 (龙年)";
    QTest::newRow("2057 九月") << QDate(2057, 9, 29) << "二〇五七年九月初一 丁丑年 (牛年)";
    // The day before 九月初一. If the new moon were put a day earlier, the eighth month would end at
    // 29 and both rows would fail.
    QTest::newRow("2057 八月 last") << QDate(2057, 9, 28) << "二〇五七年八月三十 丁丑年 (牛年)";
}

void TestLunarCalendar::known_dates()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(lunar_calendar::lunar_text(date), text);
}

void TestLunarCalendar::solar_terms_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("term");

    QTest::newRow("2023 立春") << QDate(2023, 2, 4) << "立春";
    QTest::newRow("day after") << QDate(2023, 2, 5) << "无";
    QTest::newRow("day before") << QDate(2023, 2, 3) << "无";
    QTest::newRow("2023 清明") << QDate(2023, 4, 5) << "清明";
    // The same term falls on another day than in 2023, so the day must be looked up by year.
    QTest::newRow("2024 清明") << QDate(2024, 4, 4) << "清明";
    QTest::newRow("2023 冬至") << QDate(2023, 12, 22) << "冬至";
    QTest::newRow("2024 冬至") << QDate(2024, 12, 21) << "冬至";
    QTest::newRow("2024 小寒") << QDate(2024, 1, 6) << "小寒";
    QTest::newRow("2008 夏至") << QDate(2008, 6, 21) << "夏至";
    QTest::newRow("1901 小寒") << QDate(1901, 1, 6) << "小寒";
    QTest::newRow("2100 冬至") << QDate(2100, 12, 22) << "冬至";
    // The terms begin with 1901, a year later than the lunar dates, so this day gets 无.
    QTest::newRow("before the range") << QDate(1900, 1, 6) << "无";
    QTest::newRow("after the range") << QDate(2101, 1, 5) << "无";
    QTest::newRow("invalid date") << QDate() << "无";
}

void TestLunarCalendar::solar_terms()
{
    QFETCH(QDate, date);
    QFETCH(QString, term);
    QCOMPARE(lunar_calendar::solar_term(date), term);
}

void TestLunarCalendar::range_ends_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("valid");

    // These four rows stand on both sides of each end: lunar years 1900 to 2100 run from
    // 1900-01-31 to 2101-01-28, further at both ends than the solar terms.
    QTest::newRow("day before lunar 1900") << QDate(1900, 1, 30) << false;
    QTest::newRow("lunar 1900 new year") << QDate(1900, 1, 31) << true;
    QTest::newRow("last day of lunar 2100") << QDate(2101, 1, 28) << true;
    QTest::newRow("lunar 2101 new year") << QDate(2101, 1, 29) << false;
    QTest::newRow("far past") << QDate(1582, 10, 15) << false;
    QTest::newRow("far future") << QDate(9999, 12, 31) << false;
    QTest::newRow("negative year") << QDate(-44, 3, 15) << false;
    // A default QDate is not a date at all and must be refused just like one out of range.
    QTest::newRow("invalid") << QDate() << false;
}

void TestLunarCalendar::range_ends()
{
    QFETCH(QDate, date);
    QFETCH(bool, valid);
    const LunarDate d = lunar_calendar::from_solar(date);
    QCOMPARE(d.valid, valid);
    // lunar_text() must agree with from_solar(): empty text exactly where the date is not valid.
    QCOMPARE(lunar_calendar::lunar_text(date).isEmpty(), !valid);
    // A leap month keeps the number of the month it repeats, so the month never reaches 13.
    if (valid)
        QVERIFY(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 30);
}

void TestLunarCalendar::names_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("stem_branch");
    QTest::addColumn<QString>("animal");

    // Lies 24 years before the 甲子 year 1924, which is place 36 in the cycle of 60 counted from 0:
    // 庚子.
    QTest::newRow("1900") << 1900 << "庚子"
                          << "鼠";
    QTest::newRow("1924 start of a cycle") << 1924 << "甲子"
                                           << "鼠";
    // 1924 + 59, the last place of the cycle; the next year starts again with 甲子.
    QTest::newRow("1983 end of a cycle") << 1983 << "癸亥"
                                         << "猪";
    QTest::newRow("2023") << 2023 << "癸卯"
                          << "兔";
    // 176 years after 1924 leaves 56 when divided by 60; stem 56 % 10 = 6 is 庚 and branch 56 % 12
    // = 8 is 申, the monkey.
    QTest::newRow("2100") << 2100 << "庚申"
                          << "猴";
}

void TestLunarCalendar::names()
{
    QFETCH(int, year);
    QFETCH(QString, stem_branch);
    QFETCH(QString, animal);
    QCOMPARE(lunar_calendar::stem_branch(year), stem_branch);
    QCOMPARE(lunar_calendar::animal(year), animal);
}

// Supplies main() for this test program. The .moc file included after it holds the code Qt
// generates for the Q_OBJECT class, needed here because the class is defined in a .cpp file.
QTEST_MAIN(TestLunarCalendar)
#include "test_lunar_calendar.moc"
