#pragma once
// A chart of the last days' cups for the drinking record window: the last 7 or 30 days as bars, the
// daily goal as a line across them, a day without a record as an empty outline (not a bar of 0). The
// day under the pointer is marked and its count shown as a tooltip; a screen reader reads every day
// ("1月3日 星期日 3杯", "1月2日 星期六 无记录"). Painted with QPainter from the palette, so that it reads in
// light and dark themes.
#include <QDate>
#include <QList>
#include <QVector>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>

class QLabel;
class QPushButton;

namespace drink_chart {

struct Day {
    QDate date;
    std::optional<int> cups;  // nothing: no record that day
};

// The `count` days up to and including `today`, oldest first, with the count each has in `records`
// ([{"date": "2023-02-04", "count": 3}, ...], as config/drinking_config.json holds them; the first
// record of a date counts, as for the panel).
QVector<Day> last_days(const nlohmann::ordered_json& records, const QDate& today, int count);

// What the tooltip and a screen reader say of a day.
QString day_text(const Day& day);

}  // namespace drink_chart

class DrinkChartBars;

class DrinkChart : public QWidget {
    Q_OBJECT

public:
    // The records and the goal as they are when the window opens; today ends the chart.
    DrinkChart(const nlohmann::ordered_json& records, int goal, const QDate& today, QWidget* parent = nullptr);
    ~DrinkChart() override;

    int shown_days() const;
    // The days shown, oldest first.
    const QVector<drink_chart::Day>& days() const;
    QPushButton* week_button() const { return week_; }
    QPushButton* month_button() const { return month_; }

public slots:
    // 7 or 30.
    void show_days(int count);

private:
    nlohmann::ordered_json records_;
    QDate today_;
    QPushButton* week_;
    QPushButton* month_;
    DrinkChartBars* bars_;
};

// The painted bars; one child label a day, without a look of its own, carries the day's tooltip and
// what a screen reader reads.
class DrinkChartBars : public QWidget {
    Q_OBJECT

public:
    DrinkChartBars(int goal, QWidget* parent = nullptr);

    void set_days(const QVector<drink_chart::Day>& days);
    const QVector<drink_chart::Day>& days() const { return days_; }
    // The day's column inside the widget.
    QRect column(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The dates written under the bars and where: under every day of a week, every fifth day (back
    // from today) of a month, fewer where the font leaves no room for them side by side.
    struct DateLabel {
        QString text;
        QRect rect;
    };
    QList<DateLabel> date_labels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect plot() const;
    int top_value() const;
    int y_of(int value) const;
    void place_labels();

    int goal_;
    QVector<drink_chart::Day> days_;
    QList<QLabel*> day_labels_;
    int hovered_ = -1;
};
