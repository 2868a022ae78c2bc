// The reader of the State Council's holiday notice: 2026's notice as published, as a reprint and with
// half-width punctuation gives the built-in table's 2026 days exactly; a notice with a line lost, cut or
// misread, and a text of another kind, are refused with what could not be read.
#include <QFile>
#include <QtTest>

#include "calendar/holiday_calendar.h"
#include "calendar/holiday_notice.h"
#include "calendar/year_file.h"
#include "platform/failure.h"
#include "workdir.h"

namespace {

QString fixture_text(const QString& name)
{
    QFile file(fixture_path(QStringLiteral("holiday_notice/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture holiday_notice/%s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

QString notice_2026() { return fixture_text(QStringLiteral("2026.txt")); }

// The notice with ASCII punctuation, as some sites reprint it: 、 becomes a comma too.
QString half_width(QString text)
{
    const QList<QPair<QString, QString>> marks{{"（", "("}, {"）", ")"}, {"：", ":"}, {"，", ","},
                                               {"。", "."}, {"、", ","}, {"；", ";"}};
    for (const auto& mark : marks)
        text.replace(mark.first, mark.second);
    return text;
}

// The notice with its digits full-width and blanks between its words, as a copied page may have them.
QString wide_digits(QString text)
{
    for (char c = '0'; c <= '9'; ++c)
        text.replace(QLatin1Char(c), QChar(0xFF10 + (c - '0')));
    return text.replace(QStringLiteral("日（"), QStringLiteral("日 （"));
}

QString refusal_of(const QString& text)
{
    try {
        holiday_notice::read(text);
    } catch (const Failure& e) {
        return e.message();
    }
    return QString();
}

// The built-in table's days of a year that do not follow their weekday, as a year file lists them
// (a make-up day carries no name in the table, so only its date and kind are compared).
QList<year_file::Day> table_days(int year)
{
    QList<year_file::Day> days;
    for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1)) {
        const QString kind = holiday_calendar::day_kind(d);
        if (kind == QStringLiteral("工作日") || kind == QStringLiteral("周末"))
            continue;
        const bool off = kind != QStringLiteral("调休日");
        days << year_file::Day{d, off ? kind : QString(), off};
    }
    return days;
}

}  // namespace

class TestHolidayNotice : public QObject {
    Q_OBJECT

private slots:
    // 2026's notice, however it was copied, gives the table's 2026 rows exactly.
    void reads_2026_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("as published") << notice_2026();
        QTest::newRow("half-width punctuation") << half_width(notice_2026());
        QTest::newRow("full-width digits, blanks") << wide_digits(notice_2026());
        QTest::newRow("traditional reprint") << fixture_text(QStringLiteral("2026_traditional.txt"));
        QTest::newRow("CR LF") << notice_2026().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    }
    void reads_2026()
    {
        QFETCH(QString, text);
        const holiday_notice::Notice notice = holiday_notice::read(text);
        QCOMPARE(notice.year, 2026);
        QCOMPARE(notice.festivals.size(), 7);
        const QList<year_file::Day> expected = table_days(2026);
        QCOMPARE(notice.file.days.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const year_file::Day& got = notice.file.days[i];
            QCOMPARE(got.date, expected[i].date);
            QCOMPARE(got.off, expected[i].off);
            if (got.off)
                QCOMPARE(got.name, expected[i].name);
        }
        // Make-up days carry their festival.
        const auto make_up = std::find_if(notice.file.days.begin(), notice.file.days.end(),
                                          [](const year_file::Day& d) { return d.date == QDate(2026, 9, 20); });
        QVERIFY(make_up != notice.file.days.end());
        QCOMPARE(make_up->name, QStringLiteral("国庆节"));
        // The bytes are a year file the panel reads as such.
        QCOMPARE(year_file::parse(notice.bytes, 2026).days.size(), expected.size());
        QCOMPARE(holiday_notice::summary(notice)[1],
                 QStringLiteral("春节: 放假 2月15日至2月23日 (9天); 上班 2月14日、2月28日"));
    }

    // Older shapes: a range across the turn of the year with its years, a shared break, 补休.
    void older_shapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("year");
        QTest::addColumn<QStringList>("off");
        QTest::addColumn<QStringList>("make_up");
        QTest::newRow("across the year")
            << QStringLiteral(
                   "经国务院批准，现将2023年元旦、中秋节和国庆节放假调休日期的具体安排通知如下。\n"
                   "一、元旦：2022年12月31日至2023年1月2日放假调休，共3天。\n"
                   "二、中秋节、国庆节：9月29日至10月6日放假调休，共8天。10月7日（周六）、10月8日（周日）上班。\n")
            << 2023 << QStringList{"2022-12-31", "2023-01-01", "2023-01-02", "2023-09-29", "2023-09-30", "2023-10-01",
                                   "2023-10-02", "2023-10-03", "2023-10-04", "2023-10-05", "2023-10-06"}
            << QStringList{"2023-10-07", "2023-10-08"};
        QTest::newRow("补休")
            << QStringLiteral("现将2017年元旦的具体安排通知如下：\n一、元旦：1月1日放假，1月2日（星期一）补休。\n")
            << 2017 << QStringList{"2017-01-01", "2017-01-02"} << QStringList{};
    }
    void older_shapes()
    {
        QFETCH(QString, text);
        QFETCH(int, year);
        QFETCH(QStringList, off);
        QFETCH(QStringList, make_up);
        const holiday_notice::Notice notice = holiday_notice::read(text);
        QCOMPARE(notice.year, year);
        QStringList got_off, got_make_up;
        for (const year_file::Day& day : notice.file.days)
            (day.off ? got_off : got_make_up) << day.date.toString(Qt::ISODate);
        QCOMPARE(got_off, off);
        QCOMPARE(got_make_up, make_up);
    }

    // Refused whole, saying what could not be read.
    void refuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        const QString full = notice_2026();
        QString lost = full;
        lost.remove(QRegularExpression(QStringLiteral("三、清明节[^\n]*\n")));
        QTest::newRow("a line lost") << lost << QStringLiteral("缺少第 3 条 (读到的下一条是第四条)");
        QString last_lost = full;
        last_lost.remove(QRegularExpression(QStringLiteral("七、国庆节[^\n]*\n")));
        QTest::newRow("the last line lost") << last_lost << QStringLiteral("开头列出了国庆节, 但没有找到它的安排");
        QString cut = full;
        cut.replace(QStringLiteral("至7日（周三）放假调休，共7天。9月20日（周日）、10月10日（周六）上班。"), QString());
        QTest::newRow("a line cut") << cut << QStringLiteral("第七条读不懂: \"10月1日(周四)\"");
        QString count = full;
        count.replace(QStringLiteral("共9天"), QStringLiteral("共8天"));
        QTest::newRow("a count that does not match") << count << QStringLiteral("第二条说共 8 天, 读出的是 9 天");
        QString weekday = full;
        weekday.replace(QStringLiteral("5月9日（周六）"), QStringLiteral("5月8日（周六）"));
        QTest::newRow("a wrong weekday") << weekday
                                         << QStringLiteral("第四条的 \"5月8日(周六)\": 2026-05-08 不是星期六");
        QString twice = full;
        twice.replace(QStringLiteral("10月10日（周六）上班"), QStringLiteral("10月7日（周三）上班"));
        QTest::newRow("a date twice") << twice << QStringLiteral("10月7日 既在国庆节里又在国庆节里");
        QString no_opening = full;
        no_opening.remove(QRegularExpression(QStringLiteral("经国务院批准[^\n]*\n")));
        QTest::newRow("no opening") << no_opening
                                    << QStringLiteral(
                                           "没有找到通知的开头 \"现将2026年…的具体安排通知如下\", "
                                           "无法确认通知是完整的");
        QTest::newRow("a page of something else")
            << QStringLiteral("沈阳天气预报\n一、今天：晴，2~13℃。\n二、明天：多云，1~16℃。\n")
            << QStringLiteral(
                   "这不是国务院办公厅的放假通知: 没有找到 \"关于YYYY年部分节假日安排的通知\" 或 "
                   "\"现将YYYY年…的具体安排通知如下\"");
        QTest::newRow("an unknown festival")
            << QStringLiteral("现将2026年元旦的具体安排通知如下。\n一、元宵节：3月3日放假，共1天。\n")
            << QStringLiteral("第一条的节日 \"元宵节\" 不是已知的节日");
        // A character of the ones that stand for dates while an item is read (found by fuzzing).
        QTest::newRow("a private-use character")
            << QStringLiteral("现将2017年元旦的具体安排通知如下:\n一,元旦:1月1日%1放假.\n").arg(QChar(0xE047))
            << QStringLiteral("第一条读不懂: \"1月1日\uFFFD放假\"");
        QTest::newRow("too long") << QString(holiday_notice::max_text_length + 1, QLatin1Char('x'))
                                  << QStringLiteral("文字有 20001 个字, 通知不会超过 20000 个字");
    }
    void refuses()
    {
        QFETCH(QString, text);
        QFETCH(QString, why);
        QCOMPARE(refusal_of(text), QStringLiteral("放假通知没有读入: ") + why);
    }
};

QTEST_GUILESS_MAIN(TestHolidayNotice)
#include "test_holiday_notice.moc"
