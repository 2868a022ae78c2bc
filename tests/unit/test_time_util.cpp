// The texts of the date block.
#include <QLocale>
#include <QtTest>

#include "calendar/lunar_calendar.h"
#include "util/time_util.h"

class TestTimeUtil : public QObject {
    Q_OBJECT

private slots:
    void date_block_data();
    void date_block();
    void constellation_data();
    void constellation();
    void week_number_data();
    void week_number();
    void unaffected_by_locale();
    void outside_lunar_range();
    void lunar_line_matches_the_full_lunar_text();
};

void TestTimeUtil::date_block_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("block");

    QTest::newRow("solar term day") << QDate(2023, 2, 4)
                                    << "2023年02月04日 星期六\n癸卯兔年 农历正月十四\n水瓶座 第 6 周 立春";
    // Without a term the third line keeps its trailing blank.
    QTest::newRow("no term, Sunday") << QDate(2023, 2, 5)
                                     << "2023年02月05日 星期日\n癸卯兔年 农历正月十五\n水瓶座 第 6 周 ";
    QTest::newRow("two-digit month and day")
        << QDate(2023, 3, 1) << "2023年03月01日 星期三\n癸卯兔年 农历二月初十\n双鱼座 第 10 周 ";
    QTest::newRow("leap month") << QDate(2023, 3, 22)
                                << "2023年03月22日 星期三\n癸卯兔年 农历闰二月初一\n牡羊座 第 13 周 ";
    QTest::newRow("before the new year") << QDate(2023, 1, 1)
                                         << "2023年01月01日 星期日\n壬寅虎年 农历腊月初十\n魔羯座 第 1 周 ";
    QTest::newRow("week 54") << QDate(2024, 12, 30) << "2024年12月30日 星期一\n甲辰龙年 农历冬月三十\n魔羯座 第 54 周 ";
    QTest::newRow("冬至") << QDate(2024, 12, 21)
                          << "2024年12月21日 星期六\n甲辰龙年 农历冬月廿一\n射手座 第 52 周 冬至";
}

void TestTimeUtil::date_block()
{
    QFETCH(QDate, date);
    QFETCH(QString, block);
    QCOMPARE(get_date_block_str(date), block);
    // The block is made of the single texts; the info log line is the first of them.
    const QStringList lines = block.split(QLatin1Char('\n'));
    QCOMPARE(get_chinese_date_str(date) + " " + get_week_str(date), lines[0]);
    QCOMPARE(get_lunar_calendar_str(date), lines[1]);
    QCOMPARE(get_constellation(date) + " " + get_week_by_year(date) + " " + get_holiday(date), lines[2]);
}

void TestTimeUtil::constellation_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");

    // The first and last day of each sign, over the turn of the year.
    const struct {
        int from_month, from_day, to_month, to_day;
        const char* name;
    } signs[] = {
        {12, 22, 1, 19, "魔羯座"}, {1, 20, 2, 18, "水瓶座"},  {2, 19, 3, 20, "双鱼座"},   {3, 21, 4, 20, "牡羊座"},
        {4, 21, 5, 20, "金牛座"},  {5, 21, 6, 21, "双子座"},  {6, 22, 7, 22, "巨蟹座"},   {7, 23, 8, 22, "狮子座"},
        {8, 23, 9, 22, "处女座"},  {9, 23, 10, 22, "天秤座"}, {10, 23, 11, 21, "天蝎座"}, {11, 22, 12, 21, "射手座"},
    };
    for (const auto& s : signs) {
        const QString name = QString::fromUtf8(s.name);
        QTest::addRow("%s from %d-%d", s.name, s.from_month, s.from_day)
            << QDate(2023, s.from_month, s.from_day) << name;
        QTest::addRow("%s to %d-%d", s.name, s.to_month, s.to_day) << QDate(2024, s.to_month, s.to_day) << name;
    }
    QTest::newRow("29 February") << QDate(2024, 2, 29) << "双鱼座";
    QTest::newRow("31 December") << QDate(2023, 12, 31) << "魔羯座";
}

void TestTimeUtil::constellation()
{
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QCOMPARE(get_constellation(date), name);
}

void TestTimeUtil::week_number_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("week");

    QTest::newRow("Sunday 1 January") << QDate(2023, 1, 1) << "第 1 周";
    QTest::newRow("first Monday") << QDate(2023, 1, 2) << "第 2 周";
    QTest::newRow("year starting on Monday") << QDate(2024, 1, 1) << "第 2 周";
    QTest::newRow("Sunday ending that week") << QDate(2024, 1, 7) << "第 2 周";
    QTest::newRow("Monday 30 December 2024") << QDate(2024, 12, 30) << "第 54 周";
    QTest::newRow("Sunday 31 December 2023") << QDate(2023, 12, 31) << "第 53 周";
    QTest::newRow("Saturday 4 February 2023") << QDate(2023, 2, 4) << "第 6 周";
    QTest::newRow("Tuesday 1 January 2030") << QDate(2030, 1, 1) << "第 1 周";
    QTest::newRow("Monday 7 January 2030") << QDate(2030, 1, 7) << "第 2 周";
}

void TestTimeUtil::week_number()
{
    QFETCH(QDate, date);
    QFETCH(QString, week);
    QCOMPARE(get_week_by_year(date), week);
}

void TestTimeUtil::unaffected_by_locale()
{
    // Digits and names must not follow the user's locale (Arabic-Indic digits, English day names ...).
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString arabic = get_date_block_str(QDate(2023, 2, 4));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString english = get_date_block_str(QDate(2023, 2, 4));
    QLocale::setDefault(previous);
    const QString expected = QStringLiteral("2023年02月04日 星期六\n癸卯兔年 农历正月十四\n水瓶座 第 6 周 立春");
    QCOMPARE(arabic, expected);
    QCOMPARE(english, expected);
}

void TestTimeUtil::outside_lunar_range()
{
    // Beyond the calendar tables the lunar line stays empty; the rest of the block is still shown.
    QCOMPARE(get_lunar_calendar_str(QDate(2150, 6, 1)), QString());
    QCOMPARE(get_holiday(QDate(2150, 6, 21)), QString());
    QCOMPARE(get_date_block_str(QDate(2150, 6, 1)), QStringLiteral("2150年06月01日 星期一\n\n双子座 第 23 周 "));
}

QTEST_MAIN(TestTimeUtil)
// The date block's lunar line is built from the calendar's numbers; the calendar's whole text (checked
// against an independent reference elsewhere) says the same on every day of 1901..2100.
void TestTimeUtil::lunar_line_matches_the_full_lunar_text()
{
    for (QDate d(1901, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(1)) {
        // "二〇二三年正月十四 癸卯年 (兔年)": year digits and 年, month and day, stem-branch and 年, animal.
        const QString text = lunar_calendar::lunar_text(d);
        const QStringList parts = text.mid(text.indexOf(QStringLiteral("年")) + 1).split(QLatin1Char(' '));
        QCOMPARE(parts.size(), 3);
        const QString animal = parts[2].mid(1, parts[2].size() - 3);  // "(兔年)" -> 兔
        const QString expected = parts[1].chopped(1) + animal + QStringLiteral("年 农历") + parts[0];
        if (get_lunar_calendar_str(d) != expected)
            QFAIL(qPrintable(d.toString(Qt::ISODate) + ": " + get_lunar_calendar_str(d) + " / " + expected));
    }
}

#include "test_time_util.moc"
