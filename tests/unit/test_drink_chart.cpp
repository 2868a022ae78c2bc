// The chart of the drinking record window: which days it shows with which counts, what the pointer
// and a screen reader are told of each, and how it is drawn (bars against the goal, empty days, the
// palette's colours in a light and a dark palette).
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "drink_chart/drink_chart.h"
#include "platform/clock.h"
#include "record.h"
#include "workdir.h"

namespace {

nlohmann::ordered_json records_of(const char* text) { return nlohmann::ordered_json::parse(text); }

QString cups_text(const drink_chart::Day& day) { return day.cups ? QString::number(*day.cups) : QStringLiteral("-"); }

QStringList counts_of(const QVector<drink_chart::Day>& days)
{
    QStringList counts;
    for (const auto& day : days)
        counts << cups_text(day);
    return counts;
}

QPalette dark_palette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 40));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(25, 25, 25));
    p.setColor(QPalette::Text, QColor(235, 235, 235));
    p.setColor(QPalette::Highlight, QColor(60, 130, 220));
    p.setColor(QPalette::Mid, QColor(110, 110, 110));
    return p;
}

int pixels_of(const QImage& image, const QColor& color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                ++n;
    return n;
}

}  // namespace

class TestDrinkChart : public QObject {
    Q_OBJECT

private slots:
    void last_days_data()
    {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("counts");  // oldest first, "-" for no record
        QTest::newRow("no records") << QByteArray("[]") << 7 << QStringList{"-", "-", "-", "-", "-", "-", "-"};
        QTest::newRow("gaps are empty days, not 0")
            << QByteArray(R"([{"date": "2027-01-29", "count": 4}, {"date": "2027-02-01", "count": 0},
                              {"date": "2027-02-03", "count": 9}])")
            << 7 << QStringList{"-", "4", "-", "-", "0", "-", "9"};
        QTest::newRow("records older than the chart and in no order")
            << QByteArray(R"([{"date": "2027-02-03", "count": 2}, {"date": "2026-12-31", "count": 8},
                              {"date": "2027-02-02", "count": 1}])")
            << 3 << QStringList{"-", "1", "2"};
        QTest::newRow("the first record of a date counts, as for the panel")
            << QByteArray(R"([{"date": "2027-02-03", "count": 5}, {"date": "2027-02-03", "count": 1}])") << 2
            << QStringList{"-", "5"};
        QTest::newRow("a day of a record written in the future is not shown")
            << QByteArray(R"([{"date": "2027-02-04", "count": 5}])") << 2 << QStringList{"-", "-"};
    }
    void last_days()
    {
        QFETCH(QByteArray, records);
        QFETCH(int, count);
        QFETCH(QStringList, counts);
        const QDate today(2027, 2, 3);
        const auto days = drink_chart::last_days(nlohmann::ordered_json::parse(records.toStdString()), today, count);
        QCOMPARE(days.size(), count);
        QCOMPARE(days.last().date, today);
        QCOMPARE(days.first().date, today.addDays(1 - count));
        QCOMPARE(counts_of(days), counts);
    }

    // Every day is told to the pointer and to a screen reader, the 7 and the 30 days alike.
    void days_are_told()
    {
        DrinkChart chart(records_of(R"([{"date": "2027-01-02", "count": 0}, {"date": "2027-01-03", "count": 3}])"), 8,
                         QDate(2027, 1, 3));
        chart.resize(360, 220);
        chart.show();
        QVERIFY(chart.week_button()->isChecked());
        QCOMPARE(chart.shown_days(), 7);
        auto told = [&chart] {
            QStringList texts;
            for (QLabel* label : chart.findChildren<QLabel*>()) {
                QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(label);
                if (spoken && label->isVisible())
                    texts << spoken->text(QAccessible::Name);
                if (label->toolTip() != spoken->text(QAccessible::Name))
                    return QStringList{QStringLiteral("tooltip differs: ") + label->toolTip()};
            }
            return texts;
        };
        const QStringList week = told();
        QCOMPARE(week.size(), 7);
        QCOMPARE(week.first(), QStringLiteral("12月28日 星期一 无记录"));
        QCOMPARE(week.at(5), QStringLiteral("1月2日 星期六 0杯"));
        QCOMPARE(week.last(), QStringLiteral("1月3日 星期日 3杯"));

        QTest::mouseClick(chart.month_button(), Qt::LeftButton);
        QCOMPARE(chart.shown_days(), 30);
        const QStringList month = told();
        QCOMPARE(month.size(), 30);
        QCOMPARE(month.first(), QStringLiteral("12月5日 星期六 无记录"));
        QCOMPARE(month.last(), week.last());
        QTest::mouseClick(chart.week_button(), Qt::LeftButton);
        QCOMPARE(told(), week);
    }

    // Drawn from the palette: bars in its highlight colour as tall as their counts against the goal's
    // line, nothing of a bar for an empty day; in a dark palette the chart's ground is the dark base.
    void bars_drawn_from_the_palette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light palette") << false;
        QTest::newRow("dark palette") << true;
    }
    void bars_drawn_from_the_palette()
    {
        QFETCH(bool, dark);
        const QPalette palette = dark ? dark_palette() : QPalette();
        DrinkChartBars bars(4);
        bars.setPalette(palette);
        bars.resize(350, 200);
        bars.set_days(drink_chart::last_days(
            records_of(R"([{"date": "2027-01-01", "count": 4}, {"date": "2027-01-03", "count": 2}])"),
            QDate(2027, 1, 3), 3));
        QImage image(bars.size(), QImage::Format_RGB32);
        bars.render(&image);

        const QColor bar = palette.color(QPalette::Highlight);
        auto bar_height = [&](int index) {
            const QRect c = bars.column(index);
            int height = 0;
            for (int y = c.top(); y <= c.bottom(); ++y)
                if (image.pixelColor(c.center().x(), y) == bar)
                    ++height;
            return height;
        };
        const int full = bar_height(0);  // 4 cups, the goal
        QVERIFY2(full > 100, qPrintable(QString::number(full)));
        QCOMPARE(bar_height(1), 0);  // no record
        QVERIFY(qAbs(bar_height(2) - full / 2) <= 2);
        QCOMPARE(image.pixelColor(2, 2), palette.color(QPalette::Base));
        // The goal's line crosses the empty day's column at the height of the first bar, which reaches it.
        const QRect first = bars.column(0);
        int top = first.top();
        while (top <= first.bottom() && image.pixelColor(first.center().x(), top) != bar)
            ++top;
        const QRect empty = bars.column(1);
        const QImage line = image.copy(empty.left(), top - 1, empty.width(), 3);
        QVERIFY2(
            pixels_of(line, palette.color(QPalette::Text)) >= empty.width() / 3,
            qPrintable(
                QStringLiteral("%1 of %2").arg(pixels_of(line, palette.color(QPalette::Text))).arg(empty.width())));
    }

    // The record window keeps its list and shows the chart above it, the goal from the settings.
    void record_window_shows_the_chart_above_the_list()
    {
        TempWorkdir dir;
        dir.write("config/drinking_setting.json", R"({"drinking_count": 5, "view_message": "positive"})");
        dir.write("config/drinking_config.json", R"([{"date": "2023-02-04", "count": 3}])");
        clock_source::set_for_tests([] { return QDateTime(QDate(2023, 2, 4), QTime(9, 0)); });
        RecordWindow window;
        clock_source::set_for_tests({});
        QVERIFY(window.chart());
        QCOMPARE(window.chart()->days().last().cups, std::optional<int>(3));
        QCOMPARE(window.drink_table_view->model()->rowCount(), 1);
        QVERIFY(window.chart()->geometry().bottom() < window.drink_table_view->geometry().top());
        QVERIFY(window.rect().contains(window.drink_table_view->geometry()));
        QVERIFY(window.findChild<DrinkChartBars*>());
    }
};

QTEST_MAIN(TestDrinkChart)
#include "test_drink_chart.moc"
