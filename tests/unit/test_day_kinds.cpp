// What kind of day a date is, across the program's sources: the content API's answer, a year file, the
// compiled-in table of notices, the law's days off for a year after the table, the weekday before it. The
// traditional festivals and the law's days are checked against dates printed in almanacs.
#include <QSignalSpy>
#include <QtTest>

#include "calendar/day_kinds.h"
#include "calendar/festivals.h"
#include "calendar/statutory_holidays.h"

Q_DECLARE_METATYPE(DaySource)

namespace {

// 2027 as a year file might have it: 国庆 runs to the 7th, with a Sunday worked before it, and a make-up
// day for 元旦 falls in the December before.
year_file::YearFile file_2027()
{
    year_file::YearFile file;
    file.year = 2027;
    file.days << year_file::Day{QDate(2026, 12, 27), QStringLiteral("元旦"), false};
    file.days << year_file::Day{QDate(2027, 1, 1), QStringLiteral("元旦"), true};
    file.days << year_file::Day{QDate(2027, 9, 26), QStringLiteral("国庆节"), false};
    for (int day = 1; day <= 7; ++day)
        file.days << year_file::Day{QDate(2027, 10, day), QStringLiteral("国庆节"), true};
    return file;
}

}  // namespace

class TestDayKinds : public QObject {
    Q_OBJECT

private slots:
    void kinds_across_sources_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("with_file");   // the 2027 file above is set
        QTest::addColumn<QString>("service");  // the service's word for the date, "" for no answer
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("off");
        QTest::addColumn<bool>("make_up");
        QTest::addColumn<DaySource>("source");
        QTest::addColumn<QString>("note");  // missing_arrangement_note of the date's year

        const QString none;
        const QString note_2027 = QStringLiteral("2027年调休安排未收录");
        // A year of the table: 2026's notice.
        QTest::newRow("2026 make-up Sunday after 元旦")
            << QDate(2026, 1, 4) << false << none << "调休日" << false << true << DaySource::table << none;
        QTest::newRow("2026 国庆 day off")
            << QDate(2026, 10, 5) << false << none << "国庆节" << true << false << DaySource::table << none;
        QTest::newRow("2026 plain Tuesday")
            << QDate(2026, 12, 15) << false << none << "工作日" << false << false << DaySource::table << none;
        // 2027 by law: every day off it fixes, named, and the year's note.
        const struct {
            QDate date;
            const char* name;
        } law_2027[] = {
            {QDate(2027, 1, 1), "元旦"},    {QDate(2027, 2, 5), "春节"},    {QDate(2027, 2, 6), "春节"},
            {QDate(2027, 2, 7), "春节"},    {QDate(2027, 2, 8), "春节"},    {QDate(2027, 4, 5), "清明节"},
            {QDate(2027, 5, 1), "劳动节"},  {QDate(2027, 5, 2), "劳动节"},  {QDate(2027, 6, 9), "端午节"},
            {QDate(2027, 9, 15), "中秋节"}, {QDate(2027, 10, 1), "国庆节"}, {QDate(2027, 10, 2), "国庆节"},
            {QDate(2027, 10, 3), "国庆节"},
        };
        for (const auto& d : law_2027)
            QTest::addRow("law %s", qPrintable(d.date.toString(Qt::ISODate)))
                << d.date << false << none << QString::fromUtf8(d.name) << true << false << DaySource::law << note_2027;
        // Nothing is guessed: the days after the law's are ordinary ones.
        QTest::newRow("law: 2027-02-09 is a Tuesday")
            << QDate(2027, 2, 9) << false << none << "工作日" << false << false << DaySource::law << note_2027;
        QTest::newRow("law: 2027-10-04 is a Monday")
            << QDate(2027, 10, 4) << false << none << "工作日" << false << false << DaySource::law << note_2027;
        QTest::newRow("law: a Saturday") << QDate(2027, 2, 13) << false << none << "周末" << false << false
                                         << DaySource::law << note_2027;
        // A year file decides its year, also the law's days it does not list; the note goes.
        QTest::newRow("file moves 国庆 to the 7th")
            << QDate(2027, 10, 6) << true << none << "国庆节" << true << false << DaySource::year_file << none;
        QTest::newRow("file: a Sunday worked")
            << QDate(2027, 9, 26) << true << none << "调休日" << false << true << DaySource::year_file << none;
        QTest::newRow("file: a day it does not list")
            << QDate(2027, 6, 9) << true << none << "工作日" << false << false << DaySource::year_file << none;
        QTest::newRow("file: its make-up day in the December before")
            << QDate(2026, 12, 27) << true << none << "调休日" << false << true << DaySource::year_file << none;
        // The service over all.
        QTest::newRow("service over the law") << QDate(2027, 1, 1) << false << "工作日"
                                              << "工作日" << false << false << DaySource::service << note_2027;
        QTest::newRow("service over a file") << QDate(2027, 10, 6) << true << "调休日"
                                             << "调休日" << false << true << DaySource::service << none;
        QTest::newRow("service over the table") << QDate(2026, 12, 15) << false << "元旦"
                                                << "元旦" << true << false << DaySource::service << none;
        // Before the table only the weekday is known.
        QTest::newRow("before the table") << QDate(2003, 10, 1) << false << none << "工作日" << false << false
                                          << DaySource::weekday << "2003年放假安排未收录";
    }
    void kinds_across_sources()
    {
        QFETCH(QDate, date);
        QFETCH(bool, with_file);
        QFETCH(QString, service);
        DayKinds kinds;
        if (with_file)
            kinds.set_year_file(file_2027());
        if (!service.isEmpty())
            kinds.set_service_answers(date, {service});
        const DayKind kind = kinds.kind_of(date);
        QTEST(kind.kind, "kind");
        QTEST(kind.off, "off");
        QTEST(kind.make_up, "make_up");
        QTEST(kind.source, "source");
        QTEST(kinds.missing_arrangement_note(date.year()), "note");
    }

    // The law's days of a year, whole: nothing more than the law fixes.
    void law_days_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QStringList>("days");
        QTest::newRow("2027") << 2027 << QStringList{"01-01 元旦",   "02-05 春节",   "02-06 春节",   "02-07 春节",
                                                     "02-08 春节",   "04-05 清明节", "05-01 劳动节", "05-02 劳动节",
                                                     "06-09 端午节", "09-15 中秋节", "10-01 国庆节", "10-02 国庆节",
                                                     "10-03 国庆节"};
        // 中秋 on 1 October: that day is 中秋节, twelve days in all.
        QTest::newRow("2020, 中秋 on 国庆")
            << 2020 << QStringList{"01-01 元旦",   "01-24 春节",   "01-25 春节",   "01-26 春节",
                                   "01-27 春节",   "04-04 清明节", "05-01 劳动节", "05-02 劳动节",
                                   "06-25 端午节", "10-01 中秋节", "10-02 国庆节", "10-03 国庆节"};
        QTest::newRow("past the lunar table") << 2101 << QStringList{};
    }
    void law_days()
    {
        QFETCH(int, year);
        QStringList got;
        for (const statutory_holidays::DayOff& d : statutory_holidays::days_off(year))
            got << d.date.toString(QStringLiteral("MM-dd ")) + d.name;
        QTEST(got, "days");
    }

    void festivals_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("festival");
        QTest::newRow("除夕 on 廿九") << QDate(2027, 2, 5) << "除夕";
        QTest::newRow("除夕 on 三十") << QDate(2024, 2, 9) << "除夕";
        QTest::newRow("春节") << QDate(2027, 2, 6) << "春节";
        QTest::newRow("元宵") << QDate(2027, 2, 20) << "元宵";
        QTest::newRow("龙抬头") << QDate(2027, 3, 9) << "龙抬头";
        QTest::newRow("端午") << QDate(2027, 6, 9) << "端午";
        QTest::newRow("七夕") << QDate(2027, 8, 8) << "七夕";
        QTest::newRow("中元") << QDate(2027, 8, 16) << "中元";
        QTest::newRow("中秋") << QDate(2027, 9, 15) << "中秋";
        QTest::newRow("重阳") << QDate(2027, 10, 8) << "重阳";
        QTest::newRow("腊八") << QDate(2027, 1, 15) << "腊八";
        QTest::newRow("小年") << QDate(2027, 1, 30) << "小年";
        // 2023 had a leap second month: its 初二 is no 龙抬头.
        QTest::newRow("not in a leap month") << QDate(2023, 3, 23) << "";
        QTest::newRow("an ordinary day") << QDate(2026, 12, 15) << "";
        QTest::newRow("outside the table") << QDate(2101, 6, 1) << "";
    }
    void festivals()
    {
        QFETCH(QDate, date);
        QTEST(festivals::traditional_festival(date), "festival");
    }

    void next_day_off_data()
    {
        QTest::addColumn<QDate>("after");
        QTest::addColumn<QDate>("next");
        QTest::newRow("from today to 2027's 元旦") << QDate(2026, 12, 15) << QDate(2027, 1, 1);
        QTest::newRow("not the day itself") << QDate(2027, 1, 1) << QDate(2027, 2, 5);
        QTest::newRow("over a year end") << QDate(2027, 10, 3) << QDate(2028, 1, 1);
    }
    void next_day_off()
    {
        QFETCH(QDate, after);
        DayKinds kinds;
        QTEST(kinds.next_day_off(after).value_or(QDate()), "next");
    }

    // Whoever shows kinds hears of a change, once, and not of what changes nothing.
    void changes_are_told()
    {
        DayKinds kinds;
        QSignalSpy spy(&kinds, &DayKinds::changed);
        kinds.set_year_file(file_2027());
        QCOMPARE(spy.count(), 1);
        kinds.set_year_file(file_2027());
        QCOMPARE(spy.count(), 1);
        kinds.set_service_answers(QDate(2027, 1, 1), {QStringLiteral("元旦"), QStringLiteral("周末")});
        QCOMPARE(spy.count(), 2);
        kinds.set_service_answers(QDate(2027, 1, 1), {QStringLiteral("元旦"), QStringLiteral("周末")});
        QCOMPARE(spy.count(), 2);
        kinds.clear_service_answers();
        QCOMPARE(spy.count(), 3);
        QCOMPARE(kinds.kind_of(QDate(2027, 1, 2)).source, DaySource::year_file);
        kinds.clear_service_answers();
        QCOMPARE(spy.count(), 3);
    }
};

QTEST_MAIN(TestDayKinds)
#include "test_day_kinds.moc"
