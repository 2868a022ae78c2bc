// The user's own dates (纪念日): when a 公历 or 农历 date falls in a year by the rules of recurrence,
// the texts of a day it falls on, its reminders, and config/personal_dates.json.
#include <QtTest>

#include "calendar/lunar_calendar.h"
#include "calendar/personal_dates.h"
#include "config/json_file.h"
#include "config/personal_dates_file.h"
#include "workdir.h"

using personal_dates::Calendar;
using personal_dates::Kind;
using personal_dates::PersonalDate;

Q_DECLARE_METATYPE(PersonalDate)

namespace {

PersonalDate lunar(int month, int day, bool leap = false, std::optional<int> origin = std::nullopt)
{
    PersonalDate date;
    date.name = QStringLiteral("妈妈生日");
    date.calendar = Calendar::lunar;
    date.month = month;
    date.day = day;
    date.leap = leap;
    date.origin_year = origin;
    return date;
}

PersonalDate solar(int month, int day, std::optional<int> origin = std::nullopt)
{
    PersonalDate date;
    date.name = QStringLiteral("结婚纪念日");
    date.kind = Kind::anniversary;
    date.month = month;
    date.day = day;
    date.origin_year = origin;
    return date;
}

// Lines the config layer logs while the object lives.
struct ErrorLines {
    QStringList lines;
    ErrorLines()
    {
        json_file::set_error_log([this](const QString& line) { lines << line; });
    }
    ~ErrorLines() { json_file::set_error_log({}); }
};

}  // namespace

class TestPersonalDates : public QObject {
    Q_OBJECT

private slots:
    // Where a date falls in a year (lunar year for 农历), by the rules of recurrence.
    void occurrence_data()
    {
        QTest::addColumn<PersonalDate>("date");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("expected");

        // 腊月三十: lunar 2023's 腊月 has 30 days; those of 2024 and 2025 have 29, so 三十 is 廿九.
        QTest::newRow("三十 of a 30-day month") << lunar(12, 30) << 2023 << QDate(2024, 2, 9);
        QTest::newRow("三十 of a 29-day month, 2024") << lunar(12, 30) << 2024 << QDate(2025, 1, 28);
        QTest::newRow("三十 of a 29-day month, 2025") << lunar(12, 30) << 2025 << QDate(2026, 2, 16);
        QTest::newRow("廿九 is no 三十") << lunar(12, 29) << 2023 << QDate(2024, 2, 8);

        // 2020 has a 闰四月, 2021 none; 2023 has a 闰二月, 2024 none.
        QTest::newRow("闰四月 in its year") << lunar(4, 8, true) << 2020 << QDate(2020, 5, 30);
        QTest::newRow("闰四月 without the leap") << lunar(4, 8, true) << 2021 << QDate(2021, 5, 19);
        QTest::newRow("四月 of a leap year is the ordinary") << lunar(4, 8) << 2020 << QDate(2020, 4, 30);
        QTest::newRow("闰二月 in its year") << lunar(2, 1, true) << 2023 << QDate(2023, 3, 22);
        QTest::newRow("二月 of the same year") << lunar(2, 1) << 2023 << QDate(2023, 2, 20);
        QTest::newRow("闰二月 without the leap") << lunar(2, 1, true) << 2024 << QDate(2024, 3, 10);

        // 2月29日: 28 February of a common year; 2100 is one, 2000 is not.
        QTest::newRow("2月29日 in a leap year") << solar(2, 29, 2000) << 2024 << QDate(2024, 2, 29);
        QTest::newRow("2月29日 in a common year") << solar(2, 29, 2000) << 2023 << QDate(2023, 2, 28);
        QTest::newRow("2月29日 in 2100") << solar(2, 29) << 2100 << QDate(2100, 2, 28);

        // The table's ends: lunar year 1900 begins 1900-01-31, lunar 2100 ends 2101-01-28.
        QTest::newRow("first lunar new year") << lunar(1, 1) << 1900 << QDate(1900, 1, 31);
        QTest::newRow("last 除夕 of the table") << lunar(12, 30) << 2100 << QDate(2101, 1, 28);
        QTest::newRow("before the table") << lunar(1, 1) << 1899 << QDate();
        QTest::newRow("after the table") << lunar(1, 1) << 2101 << QDate();
        QTest::newRow("solar dates go on") << solar(12, 31) << 2101 << QDate(2101, 12, 31);

        // Once: only in its year of origin.
        PersonalDate once = solar(10, 1, 2027);
        once.yearly = false;
        QTest::newRow("once, in its year") << once << 2027 << QDate(2027, 10, 1);
        QTest::newRow("once, another year") << once << 2028 << QDate();
    }
    void occurrence()
    {
        QFETCH(PersonalDate, date);
        QFETCH(int, year);
        QFETCH(QDate, expected);
        const QDate got = personal_dates::occurrence_in(date, year);
        QCOMPARE(got, expected);
        if (got.isValid() && date.calendar == Calendar::lunar) {
            // The day is a day of the lunar year and month asked for.
            const lunar_calendar::LunarDate read = lunar_calendar::from_solar(got);
            QCOMPARE(read.year, year);
            QCOMPARE(read.month, date.month);
        }
    }

    // The next day on or after a day, across the turn of a Gregorian year and at the table's end.
    void next_occurrence_data()
    {
        QTest::addColumn<PersonalDate>("date");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("腊月 of the lunar year before") << lunar(12, 30) << QDate(2025, 1, 1) << QDate(2025, 1, 28);
        QTest::newRow("the day itself") << lunar(12, 30) << QDate(2025, 1, 28) << QDate(2025, 1, 28);
        QTest::newRow("the day after it") << lunar(12, 30) << QDate(2025, 1, 29) << QDate(2026, 2, 16);
        QTest::newRow("正月初一 next year") << lunar(1, 1) << QDate(2026, 2, 18) << QDate(2027, 2, 6);
        QTest::newRow("2月29日 after 28 February") << solar(2, 29) << QDate(2023, 3, 1) << QDate(2024, 2, 29);
        QTest::newRow("none after the table") << lunar(12, 30) << QDate(2101, 1, 29) << QDate();
        PersonalDate once = solar(10, 1, 2027);
        once.yearly = false;
        QTest::newRow("once, past") << once << QDate(2027, 10, 2) << QDate();
    }
    void next_occurrence()
    {
        QFETCH(PersonalDate, date);
        QFETCH(QDate, from);
        QFETCH(QDate, expected);
        QCOMPARE(personal_dates::next_occurrence(date, from).value_or(QDate()), expected);
    }

    // Dates that cannot be kept, with why.
    void problems_data()
    {
        QTest::addColumn<PersonalDate>("date");
        QTest::addColumn<QString>("problem");
        QTest::newRow("fine") << lunar(4, 8, true, 2020) << QString();
        QTest::newRow("no leap in the year of birth")
            << lunar(4, 8, true, 2021) << QStringLiteral("农历 2021 年没有闰四月");
        QTest::newRow("no 三十 in the year of birth")
            << lunar(12, 30, false, 2024) << QStringLiteral("农历 2024 年的腊月没有三十");
        QTest::newRow("2月29日 of a common year") << solar(2, 29, 2023) << QStringLiteral("2023 年没有 2月29日");
        QTest::newRow("4月31日") << solar(4, 31) << QStringLiteral("4月没有 31 日");
        QTest::newRow("农历三十一") << lunar(1, 31) << QStringLiteral("农历没有 31 日");
        PersonalDate once = solar(10, 1);
        once.yearly = false;
        QTest::newRow("once without a year") << once << QStringLiteral("只提醒一次的日子需要年份");
        PersonalDate unnamed = solar(1, 1);
        unnamed.name.clear();
        QTest::newRow("no name") << unnamed << QStringLiteral("名称是空的");
        PersonalDate odd = solar(1, 1);
        odd.remind_days_before = {2};
        QTest::newRow("2 days before") << odd << QStringLiteral("提前 2 天提醒不是可选的 (1、3、7 天)");
    }
    void problems()
    {
        QFETCH(PersonalDate, date);
        QFETCH(QString, problem);
        QCOMPARE(personal_dates::problem(date), problem);
        if (!problem.isEmpty())
            QVERIFY(!personal_dates::occurrence_in(date, 2030).isValid());
    }

    // The texts of a day: the detail line, the count of years, the countdown.
    void texts()
    {
        const PersonalDate mother = lunar(3, 8, false, 1964);
        const QDate day = personal_dates::occurrence_in(mother, 2026);
        QCOMPARE(personal_dates::detail_text(mother, day), QStringLiteral("妈妈生日 (农历三月初八) · 62 岁"));
        QCOMPARE(personal_dates::detail_text(mother, day.addDays(1)), QString());
        QCOMPARE(personal_dates::countdown_text(mother, day.addDays(-12)), QStringLiteral("距妈妈生日还有 12 天"));
        QCOMPARE(personal_dates::countdown_text(mother, day), QStringLiteral("今天是妈妈生日"));

        const PersonalDate wedding = solar(5, 20, 2021);
        QCOMPARE(personal_dates::detail_text(wedding, QDate(2026, 5, 20)), QStringLiteral("结婚纪念日 · 第 5 年"));
        QCOMPARE(personal_dates::detail_text(wedding, QDate(2021, 5, 20)), QStringLiteral("结婚纪念日"));
        QCOMPARE(personal_dates::detail_text(solar(5, 20), QDate(2026, 5, 20)), QStringLiteral("结婚纪念日"));
        // A leap-month birthday in a year without the leap still names the date as it was born.
        QCOMPARE(personal_dates::detail_text(lunar(4, 8, true, 2020), QDate(2021, 5, 19)),
                 QStringLiteral("妈妈生日 (农历闰四月初八) · 1 岁"));
    }

    // A name is one line of plain text, capped.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << QStringLiteral("妈妈生日") << QStringLiteral("妈妈生日");
        QTest::newRow("lines and blanks") << QStringLiteral(" 妈妈\n生日\t ") << QStringLiteral("妈妈 生日");
        QTest::newRow("too long") << QString(50, QChar(0x5b57)) << QString(40, QChar(0x5b57));
        // One letter, then characters of two UTF-16 units each: the 40th unit is the first of a pair.
        QString cakes = QStringLiteral("a");
        for (int i = 0; i < 25; ++i)
            cakes += QString::fromUcs4(U"\U0001F382");
        QTest::newRow("no pair cut") << cakes << cakes.left(39);
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        QCOMPARE(personal_dates::clean_name(name), kept);
    }

    // Reminders on the day and days before, at their time, across the turn of a year.
    void reminders()
    {
        PersonalDate spring = lunar(1, 1);
        spring.name = QStringLiteral("春节");
        spring.remind_days_before = {7};
        spring.remind_at = QTime(8, 30);
        const auto found = personal_dates::reminders_between(spring, QDateTime(QDate(2025, 12, 31), QTime(0, 0)),
                                                             QDateTime(QDate(2026, 2, 18), QTime(0, 0)));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].at, QDateTime(QDate(2026, 2, 10), QTime(8, 30)));
        QCOMPARE(found[0].days_before, 7);
        QCOMPARE(found[1].at, QDateTime(QDate(2026, 2, 17), QTime(8, 30)));
        QCOMPARE(personal_dates::reminder_text(spring, found[0]), QStringLiteral("7 天后是春节 (农历正月初一)"));
        QCOMPARE(personal_dates::reminder_text(spring, found[1]), QStringLiteral("今天是春节 (农历正月初一)"));

        // A date early in January is reminded in the December before.
        PersonalDate january = solar(1, 2, 2020);
        january.remind_on_day = false;
        january.remind_days_before = {1, 7};
        const auto december = personal_dates::reminders_between(january, QDateTime(QDate(2025, 12, 20), QTime(0, 0)),
                                                                QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        QCOMPARE(december.size(), 1);
        QCOMPARE(december[0].at, QDateTime(QDate(2025, 12, 26), QTime(9, 0)));
        QCOMPARE(december[0].occurrence, QDate(2026, 1, 2));
        // The end is excluded: 1 January 09:00 is the next window's.
        const auto next = personal_dates::reminders_between(january, QDateTime(QDate(2026, 1, 1), QTime(9, 0)),
                                                            QDateTime(QDate(2026, 1, 1), QTime(9, 1)));
        QCOMPARE(next.size(), 1);
        QCOMPARE(personal_dates::reminder_text(january, next[0]), QStringLiteral("明天是结婚纪念日 · 第 6 年"));
    }

    // The file: written whole and read back; a bad entry dropped with a log line, the others kept.
    void file_round_trip()
    {
        TempWorkdir dir;
        PersonalDate mother = lunar(4, 8, true, 2020);
        mother.remind_days_before = {1, 3};
        mother.remind_at = QTime(7, 45);
        PersonalDate wedding = solar(5, 20, 2021);
        wedding.remind_on_day = false;
        wedding.remind_days_before = {7};
        personal_dates_file::save({mother, wedding});
        const QList<PersonalDate> read = personal_dates_file::load();
        QCOMPARE(read.size(), 2);
        QVERIFY(read[0] == mother);
        QVERIFY(read[1] == wedding);
        QVERIFY(dir.read(QStringLiteral("config/personal_dates.json")).startsWith("{\"dates\": [{\"name\": "));
    }

    void file_bad_entries_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("why");
        QTest::newRow("not an object") << QByteArray("3") << QStringLiteral("不是对象");
        QTest::newRow("month a text") << QByteArray(
                                             "{\"name\": \"x\", \"kind\": \"birthday\", \"calendar\": \"solar\", "
                                             "\"month\": \"3\", \"day\": 8}")
                                      << QStringLiteral("缺少整数 \"month\" 或 \"day\"");
        QTest::newRow("no such leap")
            << QByteArray(
                   "{\"name\": \"x\", \"kind\": \"birthday\", \"calendar\": \"lunar\", \"month\": 4, \"day\": 8, "
                   "\"leap\": true, \"year\": 2021, \"yearly\": true, \"remind\": {\"on_day\": true, "
                   "\"days_before\": [], \"at\": \"09:00\"}}")
            << QStringLiteral("农历 2021 年没有闰四月");
        QTest::newRow("bad time") << QByteArray(
                                         "{\"name\": \"x\", \"kind\": \"birthday\", \"calendar\": \"solar\", "
                                         "\"month\": 4, \"day\": 8, \"leap\": false, \"year\": null, \"yearly\": "
                                         "true, \"remind\": {\"on_day\": true, \"days_before\": [1], \"at\": "
                                         "\"25:00\"}}")
                                  << QStringLiteral("\"at\" 不是 HH:mm 格式的时刻");
    }
    void file_bad_entries()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, why);
        TempWorkdir dir;
        personal_dates_file::save({solar(5, 20, 2021), lunar(3, 8)});
        QByteArray bytes = dir.read(QStringLiteral("config/personal_dates.json"));
        bytes.replace("[{", "[" + entry + ", {");
        dir.write(QStringLiteral("config/personal_dates.json"), bytes);

        ErrorLines errors;
        const QList<PersonalDate> read = personal_dates_file::load();
        QCOMPARE(read.size(), 2);
        QVERIFY(read[0] == solar(5, 20, 2021));
        QVERIFY(read[1] == lunar(3, 8));
        QCOMPARE(errors.lines.size(), 1);
        QVERIFY2(errors.lines[0].endsWith(QStringLiteral("dates[0] 没有读入: ") + why), qPrintable(errors.lines[0]));
        // Nothing was moved aside: the file is still the user's.
        QCOMPARE(dir.read(QStringLiteral("config/personal_dates.json")), bytes);
    }

    // A file of another shape or size is moved aside, and no dates are read.
    void file_refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a list") << QByteArray("[1, 2]");
        QTest::newRow("dates an object") << QByteArray("{\"dates\": {}}");
        QTest::newRow("not JSON") << QByteArray("{\"dates\": [");
        QTest::newRow("too large") << "{\"dates\": [], \"x\": \"" + QByteArray(1024 * 1024, 'a') + "\"}";
    }
    void file_refused()
    {
        QFETCH(QByteArray, bytes);
        TempWorkdir dir;
        dir.write(QStringLiteral("config/personal_dates.json"), bytes);
        ErrorLines errors;
        QVERIFY(personal_dates_file::load().isEmpty());
        QCOMPARE(errors.lines.size(), 1);
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("config/personal_dates.json"))));
        const QStringList aside = QDir(dir.file(QStringLiteral("config")))
                                      .entryList(QStringList{QStringLiteral("personal_dates.json.corrupt-*")});
        QCOMPARE(aside.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPersonalDates)
#include "test_personal_dates.moc"
