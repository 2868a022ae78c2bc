// The month calendar: the line under each day against the lunar table, the 休/班 badges and the note of
// an unknown arrangement from the kind-of-day source, the week numbers of the rows, the keys, the ends of
// the range and what a screen reader reads for a day.
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "calendar/day_kinds.h"
#include "month_view/day_cell.h"
#include "month_view/month_texts.h"
#include "month_view/month_view.h"

// Drives a month calendar widget through direct calls, key presses and clicks, then reads the
// result back from its cells, labels, signals and accessible names. A fixture makes a fresh view,
// with a fixed idea of today, before each test function and each data row, so a test starts on
// December 2026. Functions ending in _data fill the rows that the function of the same name
// fetches, and the enum is registered here because it travels through such a column. Expected
// texts are written out literally, so they also pin the lunar, holiday and week calculations
// behind the view. Tests that change the day kinds or the clock build a view of their own.
Q_DECLARE_METATYPE(month_texts::Under)

namespace {

// Fixed, so that the lunar texts, the day counts and the frame of today do not depend on when the
// tests run. Other expectations rest on it: 15 exists in every month, and the December 2026 page
// runs on into January 2027.
const QDate today(2026, 12, 15);

// Looks among the cells of the page now shown, so a date off that page gives nullptr. Callers turn
// the page first, usually with select_day. The view owns the cell returned.
const DayCell* cell_of(const MonthView& view, const QDate& date)
{
    for (const DayCell* cell : view.cells())
        if (cell->day().date == date)
            return cell;
    return nullptr;
}

// Asks Qt's accessibility layer as a screen reader would. The query takes a non-const object,
// hence the cast. Qt owns the interface returned, so it must not be deleted here.
QString accessible_name(const QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
    return face ? face->text(QAccessible::Name) : QString();
}

// The texts of the view's labels that are shown, in order.
QStringList shown_labels(const MonthView& view)
{
    QStringList texts;
    // Searches all descendants. Visibility is taken relative to the view, so a label counts even
    // when the view itself was never shown, as in follows_the_kind_of_day_source; a label hidden
    // on purpose does not.
    for (const QLabel* label : view.findChildren<QLabel*>())
        if (label->isVisibleTo(&view) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// The text must lie within a single label; one spread over two labels is not found.
bool shows(const MonthView& view, const QString& text)
{
    for (const QString& shown : shown_labels(view))
        if (shown.contains(text))
            return true;
    return false;
}

}  // namespace

class TestMonthView : public QObject {
    Q_OBJECT

    DayKinds kinds;
    // Declared after the day kinds it is built on, so it is destroyed before them. The view goes
    // on following its source after construction, so the source has to live longer.
    std::unique_ptr<MonthView> view;

private slots:
    // QtTest calls this before each test function and each data row. The view is really shown
    // because escape_closes checks that it stops being visible.
    void init()
    {
        view = std::make_unique<MonthView>(kinds, [] { return today; });
        view->show();
    }
    // Runs after a failed row too, so a palette, page or selection left by one row cannot reach
    // the next.
    void cleanup() { view.reset(); }

    void opens_on_today()
    {
        QCOMPARE(view->shown_year(), 2026);
        QCOMPARE(view->shown_month(), 12);
        QCOMPARE(view->selected_day(), today);
        // Six rows of seven days, whatever the month needs: 30 November plus 41 days is 10
        // January. December 2026 itself would fit in five rows, so the last row lies wholly in
        // January.
        QCOMPARE(view->cells().size(), 42);
        // Monday first: 2026-12-01 is a Tuesday, so the grid starts on 30 November.
        QCOMPARE(view->cells().first()->day().date, QDate(2026, 11, 30));
        QCOMPARE(view->cells().last()->day().date, QDate(2027, 1, 10));
        // The loop rejects a second framed day and the check after it rejects none, so together
        // they require exactly one.
        const DayCell* framed = nullptr;
        for (const DayCell* cell : view->cells()) {
            if (cell->look().today) {
                QVERIFY2(!framed, "two days framed as today");
                framed = cell;
            }
            QCOMPARE(cell->look().other_month, cell->day().date.month() != 12);
        }
        QVERIFY(framed);
        QCOMPARE(framed->day().date, today);
    }

    // The line under the number: festival, then a holiday's first day off, then the solar term, then the
    // lunar day (初一: the month's name).
    void line_under_the_day_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("under");
        QTest::addColumn<month_texts::Under>("kind");
        using U = month_texts::Under;
        // 2023 repeats its second lunar month, and the repeated one has to carry the 闰 mark.
        QTest::newRow("leap month begins") << QDate(2023, 3, 22) << "闰二月" << U::lunar_month;
        // This day is also the first of the third lunar month, 29 days after 22 March. The month's
        // name gives way to the solar term.
        QTest::newRow("term over 初一") << QDate(2023, 4, 20) << "谷雨" << U::solar_term;
        // The leap month must not shift the months after it: 闰二月 begins on 22 March, 三月 on 20
        // April and 四月 on 19 May. Counting the leap month as a month of its own number would give
        // 五月 here.
        QTest::newRow("a month after the leap one") << QDate(2023, 5, 19) << "四月" << U::lunar_month;
        QTest::newRow("腊月 begins") << QDate(2027, 1, 8) << "腊月" << U::lunar_month;
        // 腊月 begins on 8 January and the new year on 6 February, so the month has 29 days and no
        // 三十. The eve has to be found from the month's real length, not from day 30.
        QTest::newRow("除夕 on 廿九") << QDate(2027, 2, 5) << "除夕" << U::festival;
        QTest::newRow("春节 before its holiday's name") << QDate(2027, 2, 6) << "春节" << U::festival;
        // A day off as well, but a holiday's name goes on its first day off alone, so the lunar
        // day returns here.
        QTest::newRow("second day of 春节") << QDate(2027, 2, 7) << "初二" << U::lunar_day;
        QTest::newRow("元宵") << QDate(2023, 2, 5) << "元宵" << U::festival;
        QTest::newRow("first of two terms") << QDate(2026, 12, 7) << "大雪" << U::solar_term;
        QTest::newRow("second of two terms") << QDate(2026, 12, 22) << "冬至" << U::solar_term;
        QTest::newRow("冬月 begins") << QDate(2026, 12, 9) << "冬月" << U::lunar_month;
        QTest::newRow("plain lunar day") << QDate(2026, 12, 15) << "初七" << U::lunar_day;
        QTest::newRow("holiday's first day off") << QDate(2026, 10, 1) << "国庆节" << U::holiday;
        QTest::newRow("holiday's second day off") << QDate(2026, 10, 2) << "廿二" << U::lunar_day;
        // The day off starts a day before the solar term of nearly the same name. The holiday
        // takes 4 April and the term keeps its own line on 5 April, so neither hides the other.
        QTest::newRow("holiday before the term") << QDate(2026, 4, 4) << "清明节" << U::holiday;
        QTest::newRow("term inside the holiday") << QDate(2026, 4, 5) << "清明" << U::solar_term;
        // Both names fall on this day and differ by one character, so the kind is compared as well
        // as the text.
        QTest::newRow("中秋 before 中秋节") << QDate(2026, 9, 25) << "中秋" << U::festival;
        QTest::newRow("国庆节 by law, year unknown") << QDate(2027, 10, 1) << "国庆节" << U::holiday;
    }
    void line_under_the_day()
    {
        QFETCH(QDate, date);
        QFETCH(QString, under);
        QFETCH(month_texts::Under, kind);
        // Selecting turns the page to the date's own month. That is why the cell is then found,
        // and why it must not be marked as belonging to another month.
        view->select_day(date);
        const DayCell* cell = cell_of(*view, date);
        QVERIFY(cell);
        QCOMPARE(cell->day().under, under);
        QCOMPARE(cell->day().under_kind, kind);
        QVERIFY(!cell->look().other_month);
        QVERIFY(cell->look().selected);
    }

    // Badges and what a screen reader reads for a day.
    void badges_and_names_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("name");
        QTest::newRow("make-up Sunday") << QDate(2026, 1, 4) << "班"
                                        << "2026年1月4日 十六 班";
        QTest::newRow("make-up Saturday") << QDate(2026, 2, 14) << "班"
                                          << "2026年2月14日 廿七 班";
        QTest::newRow("春节 by law") << QDate(2027, 2, 6) << "休"
                                     << "2027年2月6日 春节 休";
        QTest::newRow("国庆节 from the notice") << QDate(2026, 10, 1) << "休"
                                                << "2026年10月1日 国庆节 休";
        // An ordinary weekend day gets no badge; 休 is for holidays. With the badge empty, the name
        // ends after the lunar day, with no trailing space.
        QTest::newRow("plain Saturday") << QDate(2026, 12, 19) << ""
                                        << "2026年12月19日 十一";
        QTest::newRow("today") << today << ""
                               << "2026年12月15日 初七 今天";
    }
    void badges_and_names()
    {
        QFETCH(QDate, date);
        QFETCH(QString, badge);
        QFETCH(QString, name);
        view->select_day(date);
        const DayCell* cell = cell_of(*view, date);
        QVERIFY(cell);
        QCOMPARE(cell->day().badge, badge);
        QCOMPARE(accessible_name(cell), name);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<DayCell*>(cell));
        // The interface cannot be null here: accessible_name would have returned an empty string,
        // and the comparison above would have ended the test.
        QCOMPARE(face->role(), QAccessible::Button);
    }

    void a_year_without_its_notice_says_so()
    {
        view->show_month(2026, 12);
        // Searched without a year, so a note about the wrong year would fail here too.
        QVERIFY(!shows(*view, QStringLiteral("调休安排未收录")));
        view->show_month(2027, 2);
        QVERIFY2(shows(*view, QStringLiteral("2027年调休安排未收录")), qPrintable(shown_labels(*view).join('|')));
        // The wording differs by what is known: for 2027 the law still gives the holidays and just
        // the 调休 arrangement is missing, while for 1999 the note says the days off themselves are
        // not recorded.
        view->show_month(1999, 5);
        QVERIFY2(shows(*view, QStringLiteral("1999年放假安排未收录")), qPrintable(shown_labels(*view).join('|')));
    }

    // The lines about the selected day.
    void selected_day_lines()
    {
        // The distance expected below is counted from the selected day, not from today: 22 days
        // left in February, 31 in March and 5 in April make 58.
        view->select_day(QDate(2027, 2, 6));
        const QStringList shown = shown_labels(*view);
        // 1 January 2027 is a Friday, so week 1 is 1 to 3 January and week 2 starts on Monday the
        // 4th. That puts 1 to 7 February in week 6, while ISO counts the week of 4 January as its
        // first and arrives at 5.
        QVERIFY2(shown.contains(QStringLiteral("2027年2月6日 星期六 第 6 周 (按周一分周, ISO 第 5 周) 水瓶座")),
                 qPrintable(shown.join('|')));
        QVERIFY2(shown.contains(QStringLiteral("农历正月初一 丁未年 壬寅月 丙辰日 羊年 · 春节")),
                 qPrintable(shown.join('|')));
        // From a day off, the next day off is that of the next holiday, not the rest of its own run.
        QVERIFY2(shown.contains(QStringLiteral("春节 休 (法定) · 距下一个假日清明节(2027年4月5日)还有 58 天")),
                 qPrintable(shown.join('|')));
        view->select_day(QDate(2026, 12, 22));
        QVERIFY2(shows(*view, QStringLiteral("· 节气 冬至")), qPrintable(shown_labels(*view).join('|')));
        // The word in brackets names the source: 公告 for 2026, whose notice is there, against 法定
        // for the 2027 day above.
        QVERIFY2(shows(*view, QStringLiteral("工作日 (公告) · 距下一个假日元旦(2027年1月1日)还有 10 天")),
                 qPrintable(shown_labels(*view).join('|')));
    }

    // The panel's own week numbers, the rows of a page at the turn of the year: a row has the number
    // of its Monday, so the week from 2026-12-28 to 2027-01-03 is week 53 in both months' pages (and
    // read with its year in January's).
    void week_numbers_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("sunday_first");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("names");
        // The Mondays are 30 November to 28 December, then 4 January. No row reads 1, because the
        // week holding 1 January 2027 has its Monday in 2026. The accessible name adds the year
        // when that Monday's year is not the page's.
        QTest::newRow("2026-12") << 2026 << 12 << false << QStringList{"49", "50", "51", "52", "53", "2"}
                                 << QStringList{"第 49 周", "第 50 周", "第 51 周",
                                                "第 52 周", "第 53 周", "2027年第 2 周"};
        QTest::newRow("2027-01") << 2027 << 1 << false << QStringList{"53", "2", "3", "4", "5", "6"}
                                 << QStringList{"2026年第 53 周", "第 2 周", "第 3 周",
                                                "第 4 周",        "第 5 周", "第 6 周"};
        // Weeks from Sunday: a row is numbered by the Monday after its Sunday (2026-12-27 to 2027-01-02
        // holds Monday 2026-12-28).
        QTest::newRow("2027-01, Sunday first")
            << 2027 << 1 << true << QStringList{"53", "2", "3", "4", "5", "6"}
            << QStringList{"2026年第 53 周", "第 2 周", "第 3 周", "第 4 周", "第 5 周", "第 6 周"};
    }
    void week_numbers()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QStringList, numbers);
        QFETCH(bool, sunday_first);
        QFETCH(QStringList, names);
        view->set_first_weekday(sunday_first ? Qt::Sunday : Qt::Monday);
        view->show_month(year, month);
        QStringList shown;
        QStringList read;
        // Picks the row numbers out of all the labels by their accessible names. It is anchored at
        // the end alone, so a name with a year in front, such as 2026年第 53 周, matches too.
        const QRegularExpression week_name(QStringLiteral("第 \\d+ 周$"));
        for (const QLabel* label : view->findChildren<QLabel*>())
            if (week_name.match(label->accessibleName()).hasMatch()) {
                shown << label->text();
                read << label->accessibleName();
            }
        // Put back before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would skip it.
        view->set_first_weekday(Qt::Monday);
        QCOMPARE(shown, numbers);
        QCOMPARE(read, names);
    }

    // The detail line says which count the week number is, with the ISO week beside it, on both sides
    // of the year's end.
    void detail_line_names_the_count_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("line");
        QTest::newRow("2026-12-31") << QDate(2026, 12, 31)
                                    << "2026年12月31日 星期四 第 53 周 (按周一分周, ISO 第 53 周) 魔羯座";
        // Here the detail line and the row differ on purpose: the day is in week 1 counted from 1
        // January, but its row is numbered 53 after Monday 28 December. The ISO week carries a
        // year because it belongs to 2026, not to the day's own year.
        QTest::newRow("2027-01-02, the block's week 1")
            << QDate(2027, 1, 2) << "2027年1月2日 星期六 第 1 周 (按周一分周, ISO 2026年第 53 周) 魔羯座";
        QTest::newRow("2027-01-04") << QDate(2027, 1, 4)
                                    << "2027年1月4日 星期一 第 2 周 (按周一分周, ISO 第 1 周) 魔羯座";
    }
    void detail_line_names_the_count()
    {
        QFETCH(QDate, day);
        QFETCH(QString, line);
        view->select_day(day);
        QVERIFY2(shows(*view, line), qPrintable(shown_labels(*view).join('|')));
    }

    void keys_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QDate>("to");
        QTest::newRow("right across the year") << QDate(2026, 12, 31) << int(Qt::Key_Right) << QDate(2027, 1, 1);
        QTest::newRow("left across a month") << QDate(2026, 12, 1) << int(Qt::Key_Left) << QDate(2026, 11, 30);
        QTest::newRow("down across a month") << QDate(2026, 12, 28) << int(Qt::Key_Down) << QDate(2027, 1, 4);
        QTest::newRow("up within the month") << QDate(2026, 12, 15) << int(Qt::Key_Up) << QDate(2026, 12, 8);
        // February 2027 has no 31st, so the day is cut to the month's last, 28. The next row does
        // the same into a leap year and must stop at 29.
        QTest::newRow("page down to a shorter month")
            << QDate(2027, 1, 31) << int(Qt::Key_PageDown) << QDate(2027, 2, 28);
        QTest::newRow("page up to a leap February") << QDate(2028, 3, 31) << int(Qt::Key_PageUp) << QDate(2028, 2, 29);
        QTest::newRow("home") << QDate(2030, 6, 1) << int(Qt::Key_Home) << today;
    }
    void keys()
    {
        QFETCH(QDate, from);
        QFETCH(int, key);
        QFETCH(QDate, to);
        view->select_day(from);
        // Created after the starting day is selected, so that selection is not counted and exactly
        // one signal has to come from the key.
        QSignalSpy selected(view.get(), &MonthView::selected_day_changed);
        // Keys go to whichever widget holds the focus inside the view, as real typing would, so
        // the test also covers the way a key reaches the view from there.
        QWidget* focused = view->focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key(key));
        QCOMPARE(view->selected_day(), to);
        QCOMPARE(view->shown_year(), to.year());
        QCOMPARE(view->shown_month(), to.month());
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toDate(), to);
        const DayCell* cell = cell_of(*view, to);
        QVERIFY(cell && cell->look().selected && !cell->look().other_month);
        // The selectors follow the page.
        QCOMPARE(view->findChild<QSpinBox*>()->value(), to.year());
        // The list of months counts from 0, so December is index 11.
        QCOMPARE(view->findChild<QComboBox*>()->currentIndex(), to.month() - 1);
    }

    void buttons_and_selectors_turn_the_page()
    {
        auto buttons = view->findChildren<QPushButton*>();
        // Matches the accessible name or the visible text, so a button is found whichever of the
        // two carries the words.
        const auto named = [&buttons](const QString& name) -> QPushButton* {
            for (QPushButton* b : buttons)
                if (b->accessibleName() == name || b->text() == name)
                    return b;
            return nullptr;
        };
        QTest::mouseClick(named(QStringLiteral("下个月")), Qt::LeftButton);
        QCOMPARE(view->shown_month(), 1);
        QCOMPARE(view->shown_year(), 2027);
        QTest::mouseClick(named(QStringLiteral("上个月")), Qt::LeftButton);
        QTest::mouseClick(named(QStringLiteral("上个月")), Qt::LeftButton);
        QCOMPARE(view->shown_month(), 11);
        // Changing the year keeps the month and the day of the month: still November, and still
        // the 15th that the view opened on.
        view->findChild<QSpinBox*>()->setValue(2030);
        QCOMPARE(view->shown_year(), 2030);
        QCOMPARE(view->selected_day(), QDate(2030, 11, 15));
        QTest::mouseClick(named(QStringLiteral("今天")), Qt::LeftButton);
        QCOMPARE(view->selected_day(), today);
        // A click on a day of the next month turns to it.
        QTest::mouseClick(const_cast<DayCell*>(view->cells().last()), Qt::LeftButton);
        // The page was back on December 2026, whose last cell is 10 January 2027, as
        // opens_on_today checks.
        QCOMPARE(view->selected_day(), QDate(2027, 1, 10));
        QCOMPARE(view->shown_month(), 1);
    }

    // At the ends of the lunar table the keys stop, the button that would leave is disabled and the
    // view says why.
    void ends_of_the_range_data()
    {
        QTest::addColumn<QDate>("at");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("first day") << QDate(1901, 1, 1) << QList<int>{Qt::Key_Left, Qt::Key_PageUp} << "上个月"
                                   << "已到达月历范围的开头";
        // A week before 3 January 1901 is 27 December 1900, outside the table. The step is refused
        // whole rather than cut short to 1 January. The last week mirrors this: 27 December 2100
        // plus seven days is 3 January 2101.
        QTest::newRow("first week") << QDate(1901, 1, 3) << QList<int>{Qt::Key_Up} << "上个月"
                                    << "已到达月历范围的开头";
        QTest::newRow("last day") << QDate(2100, 12, 31) << QList<int>{Qt::Key_Right, Qt::Key_PageDown} << "下个月"
                                  << "已到达月历范围的末尾";
        QTest::newRow("last week") << QDate(2100, 12, 27) << QList<int>{Qt::Key_Down} << "下个月"
                                   << "已到达月历范围的末尾";
    }
    void ends_of_the_range()
    {
        QFETCH(QDate, at);
        QFETCH(QList<int>, keys);
        QFETCH(QString, button);
        QFETCH(QString, message);
        view->select_day(at);
        // The message has to be there as soon as the page is reached, before a key is refused.
        QVERIFY2(shows(*view, message), qPrintable(shown_labels(*view).join('|')));
        // The keys are pressed one after another from the same day, so one that moved the
        // selection shows in the checks that follow. The focus is asked for anew for each press.
        for (int key : keys)
            QTest::keyClick(view->focusWidget(), Qt::Key(key));
        QCOMPARE(view->selected_day(), at);
        QCOMPARE(view->shown_year(), at.year());
        QCOMPARE(view->shown_month(), at.month());
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (b->accessibleName() == button)
                QVERIFY(!b->isEnabled());
        // Days of the neighbouring month are drawn and read, but lead nowhere.
        const DayCell* outside = at.year() == 1901 ? view->cells().first() : view->cells().last();
        // Makes sure that the corner cell really lies outside. 1 January 1901 is a Tuesday, so
        // that page starts on 31 December 1900; the page of December 2100 ends in January 2101.
        QVERIFY(!month_texts::in_range(outside->day().date));
        QVERIFY(!outside->day().under.isEmpty());
        QTest::mouseClick(const_cast<DayCell*>(outside), Qt::LeftButton);
        QCOMPARE(view->selected_day(), at);
        // One step back inside, the message goes and the button comes back.
        QTest::keyClick(view->focusWidget(), at.year() == 1901 ? Qt::Key_PageDown : Qt::Key_PageUp);
        QVERIFY(!shows(*view, message));
        // A month inside the range neither end applies, so both page buttons have to be usable
        // again.
        for (QPushButton* b : view->findChildren<QPushButton*>())
            QVERIFY(b->isEnabled());
    }

    void a_month_outside_is_not_shown()
    {
        // Requests outside 1901 to 2100 are ignored rather than moved to the nearest month: after
        // all three calls the day and the page are those the view opened with.
        view->show_month(1900, 12);
        view->show_month(2101, 1);
        view->select_day(QDate(1900, 12, 31));
        QCOMPARE(view->selected_day(), today);
        QCOMPARE(view->shown_month(), 12);
    }

    // The names change with the page, as a screen reader is told.
    void names_follow_the_page()
    {
        // The same place in the grid on two pages: 30 November plus 10 days is 10 December, and
        // the January page starts on 28 December, so there it is 7 January.
        const QString before = accessible_name(view->cells()[10]);
        QTest::keyClick(view->focusWidget(), Qt::Key_PageDown);
        const QString after = accessible_name(view->cells()[10]);
        QCOMPARE(before, QStringLiteral("2026年12月10日 初二"));
        QCOMPARE(after, QStringLiteral("2027年1月7日 三十"));
    }

    void escape_closes()
    {
        QSignalSpy closed(view.get(), &MonthView::closed);
        QTest::keyClick(view->focusWidget(), Qt::Key_Escape);
        QVERIFY(!view->isVisible());
        QCOMPARE(closed.size(), 1);
    }

    // A year file for a year the law alone covered: the badges and the note change at once.
    void follows_the_kind_of_day_source()
    {
        // A separate source, because a year file put into the shared one would stay there for the
        // tests that follow and expect 2027 without its notice.
        DayKinds own;
        MonthView shown(own, [] { return QDate(2027, 2, 1); });
        QVERIFY(shows(shown, QStringLiteral("2027年调休安排未收录")));
        QCOMPARE(cell_of(shown, QDate(2027, 2, 20))->day().badge, QString());
        year_file::YearFile file;
        file.year = 2027;
        // The flag tells a day off (true) from a make-up working day (false). 20 February 2027 is
        // a Saturday, without a badge before the file and 班 after it.
        file.days = {{QDate(2027, 2, 5), QStringLiteral("春节"), true},
                     {QDate(2027, 2, 20), QStringLiteral("春节"), false}};
        // The checks come straight after this call, with no event loop run between, so the view
        // has to update during the call itself.
        own.set_year_file(file);
        QCOMPARE(cell_of(shown, QDate(2027, 2, 20))->day().badge, QStringLiteral("班"));
        QCOMPARE(accessible_name(cell_of(shown, QDate(2027, 2, 20))), QStringLiteral("2027年2月20日 元宵 班"));
        QVERIFY(!shows(shown, QStringLiteral("调休安排未收录")));
    }

    // The frame moves to the new day when the day turns, without anything else asking: while shown, by
    // its own minute watch (shortened here); hidden, when it is shown again.
    void the_frame_follows_the_day()
    {
        QDate now(2026, 12, 31);
        // The clock is captured by reference, so assigning to the variable turns the day for this
        // view. The variable is declared first and therefore outlives the view.
        MonthView shown(kinds, [&now] { return now; });
        shown.show();
        QCOMPARE(cell_of(shown, QDate(2026, 12, 31))->look().today, true);
        auto* watch = shown.findChild<QTimer*>();
        QVERIFY(watch && watch->isActive());
        now = QDate(2027, 1, 1);
        // Setting the interval of a running timer restarts it with the new one, so the next tick
        // comes in about 10 ms. QTRY_VERIFY then runs the event loop until the frame has moved or
        // its time is up.
        watch->setInterval(10);
        QTRY_VERIFY(cell_of(shown, QDate(2027, 1, 1))->look().today);
        QVERIFY(!cell_of(shown, QDate(2026, 12, 31))->look().today);
        // The page stays where the person left it.
        QCOMPARE(shown.shown_month(), 12);

        shown.hide();
        QVERIFY(!watch->isActive());
        now = QDate(2027, 1, 2);
        shown.show();
        // Checked without waiting: showing the view has to refresh the frame by itself, since the
        // timer was stopped while the day changed.
        QVERIFY(cell_of(shown, QDate(2027, 1, 2))->look().today);
        QVERIFY(watch->isActive());
    }

    // Light or dark, the numbers stand out from the cell's background: the colours come from the palette.
    void readable_in_light_and_dark_data()
    {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(255, 255, 255) << QColor(20, 20, 20);
        QTest::newRow("dark") << QColor(30, 30, 34) << QColor(230, 230, 230);
    }
    void readable_in_light_and_dark()
    {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QPalette palette = view->palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
            palette.setColor(role, base);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, text);
        view->setPalette(palette);
        // Selects a day that is not measured, so the colours of a selection do not enter the
        // contrast. The measured days also avoid the 15th, which has the frame of today.
        view->select_day(QDate(2026, 12, 1));
        // A working day, a Sunday and a day of the next month: each number's strongest pixel against the
        // background (lightness apart), and the Sunday's number red.
        const auto contrast = [&](const QDate& date, bool* red) {
            const DayCell* cell = cell_of(*view, date);
            // Renders just the part of the cell that holds the number, so the lunar line and the
            // badge add no pixels.
            const QImage image = const_cast<DayCell*>(cell)->grab(cell->number_rect()).toImage();
            int most = 0;
            *red = false;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Lightness runs from 0 to 255. Full text colour differs from the light
                    // background by 235 and from the dark one by 198, so the limit of 150 for a
                    // working day leaves room for softened edges in both.
                    most = qMax(most, qAbs(c.lightness() - base.lightness()));
                    *red = *red || (c.red() > c.green() + 60 && c.red() > c.blue() + 60);
                }
            }
            return most;
        };
        bool red = false;
        QVERIFY2(contrast(QDate(2026, 12, 16), &red) > 150, "a working day's number does not stand out");
        QVERIFY(!red);
        // The limit is lower than for a working day because a strong red has middling lightness:
        // pure red is about 127, only some 128 away from white.
        QVERIFY2(contrast(QDate(2026, 12, 20), &red) > 60, "a Sunday's number does not stand out");
        QVERIFY(red);
        // 5 January is a working day too, so it is compared with like: visible, yet weaker than a
        // number of the shown month.
        const int next = contrast(QDate(2027, 1, 5), &red);
        QVERIFY2(next > 40 && next < contrast(QDate(2026, 12, 16), &red), "a day of the next month is not told apart");
    }

    void placed_beside_the_panel_data()
    {
        QTest::addColumn<QRect>("work_area");
        QTest::addColumn<int>("right_edge");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("at");
        // The frame's right side meets the given edge, 966 - 520 = 446, and its top is the top of
        // the work area.
        QTest::newRow("1366x768, left of the panel")
            << QRect(0, 0, 1366, 740) << 966 << QSize(520, 600) << QPoint(446, 0);
        QTest::newRow("below a top bar") << QRect(0, 30, 1920, 1050) << 1520 << QSize(520, 600) << QPoint(1000, 30);
        // The frame is 100 taller than the work area. Its top stays at the area's top, so what
        // does not fit runs over at the bottom.
        QTest::newRow("too tall: kept inside") << QRect(0, 0, 1366, 500) << 966 << QSize(520, 600) << QPoint(446, 0);
        QTest::newRow("too wide beside the panel") << QRect(0, 0, 800, 560) << 400 << QSize(520, 500) << QPoint(0, 0);
        // -880 - 520 is -1400, beyond the screen's left side, so the result is held at -1280. The
        // limit is the work area's own left, not 0, as screens left of the main one have negative
        // coordinates.
        QTest::newRow("second screen to the left")
            << QRect(-1280, 0, 1280, 1024) << -880 << QSize(520, 600) << QPoint(-1280, 0);
    }
    void placed_beside_the_panel()
    {
        QFETCH(QRect, work_area);
        QFETCH(int, right_edge);
        QFETCH(QSize, frame);
        QFETCH(QPoint, at);
        QCOMPARE(MonthView::place_beside(work_area, right_edge, frame), at);
    }
};

QTEST_MAIN(TestMonthView)
#include "test_month_view.moc"
