/*
 * Turns the stored drinking records into one entry per day and draws them as a bar chart with a
 * goal line. A button picks 7 or 30 days; show_days() then has last_days() build the range, ending
 * today, and passes it to the bars widget. There plot(), column() and y_of() map days and cups to
 * pixels, and painting, date labels and hover areas share them, so they stay aligned. A
 * transparent label over each column supplies the tooltip, the accessible name and the hover
 * events. A day without a record stays distinct from a day with zero cups throughout.
 */
#include "drink_chart/drink_chart.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/json_value.h"

namespace drink_chart {

// Records are first indexed by their date text, then the days are walked from oldest to newest.
// With count 7 and today 2026-04-25, back runs from 6 to 0 and gives 04-19 to 04-25. A date
// written in another form than yyyy-MM-dd matches no day, and a count of 0 or less gives an empty
// list.
QVector<Day> last_days(const nlohmann::ordered_json& records, const QDate& today, int count)
{
    QHash<QString, int> cups_by_date;
    if (records.is_array()) {
        for (const auto& record : records) {
            if (!record.is_object() || !record.contains("date") || !record.contains("count") ||
                !record["date"].is_string())
                continue;
            const std::optional<int> cups = json_value::int_number(record["count"], false);
            const QString date = QString::fromStdString(record["date"].get<std::string>());
            // The first usable record of a date wins. One whose count cannot be read does not take
            // the place, so a later one for that date still counts. Negative counts become 0.
            if (cups && !cups_by_date.contains(date))
                cups_by_date.insert(date, std::max(0, *cups));
        }
    }
    QVector<Day> days;
    for (int back = count - 1; back >= 0; --back) {
        const QDate date = today.addDays(-back);
        const auto found = cups_by_date.constFind(date.toString(QStringLiteral("yyyy-MM-dd")));
        days.append({date, found == cups_by_date.constEnd() ? std::nullopt : std::optional<int>(*found)});
    }
    return days;
}

// The date must be valid: dayOfWeek() runs from 1 for Monday to 7 for Sunday, but is 0 for an
// invalid date, which has no place in the table.
QString day_text(const Day& day)
{
    static const char* const weekdays[] = {"一", "二", "三", "四", "五", "六", "日"};
    const QString date = QStringLiteral("%1月%2日 星期%3")
                             .arg(day.date.month())
                             .arg(day.date.day())
                             .arg(QString::fromUtf8(weekdays[day.date.dayOfWeek() - 1]));
    return day.cups ? QStringLiteral("%1 %2杯").arg(date).arg(*day.cups) : QStringLiteral("%1 无记录").arg(date);
}

}  // namespace drink_chart

using drink_chart::Day;

DrinkChart::DrinkChart(const nlohmann::ordered_json& records, int goal, const QDate& today, QWidget* parent)
    : QWidget(parent), records_(records), today_(today)
{
    week_ = new QPushButton(QStringLiteral("近7天"), this);
    month_ = new QPushButton(QStringLiteral("近30天"), this);
    // A button group is exclusive by default, so checking one button unchecks the other.
    auto* group = new QButtonGroup(this);
    for (QPushButton* button : {week_, month_}) {
        button->setCheckable(true);
        group->addButton(button);
    }
    connect(week_, &QPushButton::clicked, this, [this] { show_days(7); });
    connect(month_, &QPushButton::clicked, this, [this] { show_days(30); });
    bars_ = new DrinkChartBars(goal, this);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(week_);
    buttons->addWidget(month_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(buttons);
    layout->addWidget(bars_, 1);
    // Has to come after bars_ is created, since show_days() fills it.
    show_days(7);
}

DrinkChart::~DrinkChart() = default;

int DrinkChart::shown_days() const { return bars_->days().size(); }
const QVector<Day>& DrinkChart::days() const { return bars_->days(); }

// A count other than 30 checks the week button. setChecked() does not emit clicked, so this does
// not call itself again through the connections.
void DrinkChart::show_days(int count)
{
    (count == 30 ? month_ : week_)->setChecked(true);
    bars_->set_days(drink_chart::last_days(records_, today_, count));
}

DrinkChartBars::DrinkChartBars(int goal, QWidget* parent) : QWidget(parent), goal_(goal)
{
    setAccessibleName(QStringLiteral("每天的杯数"));
}

QSize DrinkChartBars::sizeHint() const { return QSize(340, 200); }
QSize DrinkChartBars::minimumSizeHint() const { return QSize(240, 120); }

void DrinkChartBars::set_days(const QVector<Day>& days)
{
    days_ = days;
    // The old index may now mean another day or lie past the end: 25 is valid among 30 days but
    // not among 7.
    hovered_ = -1;
    while (day_labels_.size() > days_.size())
        delete day_labels_.takeLast();
    while (day_labels_.size() < days_.size()) {
        auto* label = new QLabel(this);
        label->installEventFilter(this);
        // A child added after its parent is already visible stays hidden until it is shown
        // explicitly.
        label->show();
        day_labels_.append(label);
    }
    for (int i = 0; i < days_.size(); ++i) {
        const QString text = drink_chart::day_text(days_[i]);
        day_labels_[i]->setAccessibleName(text);
        day_labels_[i]->setToolTip(text);
    }
    // A new number of days changes the column widths even though the widget keeps its size, so no
    // resize event would move the labels.
    place_labels();
    update();
}

QRect DrinkChartBars::plot() const
{
    const QFontMetrics metrics(font());
    // Leaves room for axis numbers of three digits plus a small gap.
    const int left = metrics.horizontalAdvance(QStringLiteral("888")) + 8;
    // A line for the goal's legend, one for the counts over the tallest bars.
    const int top = 2 * metrics.height() + 6;
    const int bottom = metrics.height() + 6;
    return rect().adjusted(left, top, -6, -bottom);
}

QRect DrinkChartBars::column(int index) const
{
    const QRect p = plot();
    if (days_.isEmpty())
        return QRect();
    // Both edges come from the same formula, so neighbouring columns meet and the rounding is
    // spread out. For 7 days on 100 pixels the edges fall at 0, 14, 28, 42, 57, 71, 85 and 100; a
    // fixed width of 14 would leave 2 pixels over at the right.
    const int x0 = p.left() + p.width() * index / days_.size();
    const int x1 = p.left() + p.width() * (index + 1) / days_.size();
    return QRect(x0, p.top(), x1 - x0, p.height());
}

// Starts from the goal so that its line fits in the plot even when each day is below it, and from
// at least 1 because y_of() divides by the result.
int DrinkChartBars::top_value() const
{
    int top = std::max(goal_, 1);
    for (const Day& day : days_)
        if (day.cups)
            top = std::max(top, *day.cups);
    return top;
}

int DrinkChartBars::y_of(int value) const
{
    const QRect p = plot();
    // Multiplies before dividing to keep the fraction, in 64 bits so a huge stored count cannot
    // overflow. With a height of 140 and a top of 10, 8 cups lie 112 pixels above the bottom.
    return p.bottom() - int(qint64(p.height()) * value / top_value());
}

QList<DrinkChartBars::DateLabel> DrinkChartBars::date_labels() const
{
    QList<DateLabel> labels;
    if (days_.isEmpty())
        return labels;
    const QFontMetrics metrics(font());
    const QRect p = plot();
    const auto text_of = [](const QDate& date) { return QStringLiteral("%1/%2").arg(date.month()).arg(date.day()); };
    int widest = 0;
    for (const Day& day : days_)
        widest = std::max(widest, metrics.horizontalAdvance(text_of(day.date)));
    const int gap = std::max(4, metrics.height() / 3);
    // Every day of a week or every fifth of a month, or a multiple of that where the dates would run
    // together.
    const int base = days_.size() <= 7 ? 1 : 5;
    int step = base;
    // Widens the step until the dates fit. For 30 days on 200 pixels with widest + gap at 41, step
    // 5 gives 33 and is too narrow, while step 10 gives 66 and dates days 29, 19 and 9. Once the
    // step reaches the number of days, just the last day is dated.
    while (step < days_.size() && p.width() * step / days_.size() < widest + gap)
        step += base;
    // Counts back from the end so that the newest day always has its date; prepending keeps the
    // result in time order.
    for (int i = days_.size() - 1; i >= 0; i -= step) {
        const QRect c = column(i);
        const int w = widest + 2;
        // Under its day, but not past the chart's edges.
        const int left = std::max(0, std::min(c.center().x() - w / 2, width() - w));
        labels.prepend({text_of(days_[i].date), QRect(left, p.bottom() + 3, w, metrics.height())});
    }
    return labels;
}

void DrinkChartBars::place_labels()
{
    for (int i = 0; i < day_labels_.size(); ++i)
        day_labels_[i]->setGeometry(column(i));
}

void DrinkChartBars::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place_labels();
}

bool DrinkChartBars::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        const int index = day_labels_.indexOf(static_cast<QLabel*>(watched));
        // A Leave clears the highlight only if its own column still has it. When the pointer moves
        // from column 3 to 4 and the Enter of 4 comes first, the late Leave of 3 changes nothing.
        const int hovered = event->type() == QEvent::Enter ? index : (hovered_ == index ? -1 : hovered_);
        if (hovered != hovered_) {
            hovered_ = hovered;
            update();
        }
    }
    // The event is passed on, not consumed, so the label still handles it itself.
    return QWidget::eventFilter(watched, event);
}

// Later drawing covers earlier: background, axis, then per day the hover band, bar and count, then
// the dates, and the goal line last. Without days only the background is painted.
void DrinkChartBars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Base));
    const QRect p = plot();
    if (days_.isEmpty())
        return;
    const QFontMetrics metrics(font());
    const bool week = days_.size() <= 7;

    // The axis, its 0 and its top.
    painter.setPen(pal.color(QPalette::Mid));
    painter.drawLine(p.left(), p.bottom(), p.right(), p.bottom());
    painter.setPen(pal.color(QPalette::Text));
    const int top = top_value();
    const QRect axis_label(0, 0, p.left() - 4, metrics.height());
    painter.drawText(axis_label.translated(0, p.bottom() - metrics.height() / 2), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("0"));
    // When the top equals the goal, the goal's own number is drawn at that height further down,
    // and a second one would land on it.
    if (top != goal_)
        painter.drawText(axis_label.translated(0, y_of(top) - metrics.height() / 2), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(top));

    for (int i = 0; i < days_.size(); ++i) {
        const Day& day = days_[i];
        const QRect c = column(i);
        if (i == hovered_) {
            QColor band = pal.color(QPalette::Highlight);
            band.setAlpha(45);
            painter.fillRect(c, band);
        }
        // Two thirds of the column, centred: a column of 46 gives a bar of 30 with 8 pixels on
        // each side. The minimum of 2 keeps bars visible in narrow columns.
        const int bar_width = std::max(2, c.width() * 2 / 3);
        const int x = c.left() + (c.width() - bar_width) / 2;
        if (day.cups) {
            const int y = y_of(*day.cups);
            // Zero cups gets a flat stub on the axis, since a bar of no height would look like
            // nothing at all.
            if (*day.cups > 0)
                painter.fillRect(QRect(x, y, bar_width, p.bottom() - y), pal.color(QPalette::Highlight));
            else
                painter.fillRect(QRect(x, p.bottom() - 1, bar_width, 2), pal.color(QPalette::Highlight));
        } else {
            // No record: an empty slot, outlined.
            painter.setPen(QPen(pal.color(QPalette::Mid), 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            const int h = std::max(4, metrics.height() / 2);
            painter.drawRect(QRect(x, p.bottom() - h, bar_width - 1, h));
        }
        // The empty slot above leaves a dashed pen behind, so the text colour is set again for
        // each day.
        painter.setPen(pal.color(QPalette::Text));
        // Counts are written over the bars for a week; for a month they are left to the tooltips.
        if (week) {
            const QString count = day.cups ? QString::number(*day.cups) : QStringLiteral("无");
            // The height for a day without a record must match that of the dashed slot above, or
            // its text would overlap the slot or float off it.
            const int y = day.cups ? y_of(*day.cups) : p.bottom() - std::max(4, metrics.height() / 2);
            painter.drawText(QRect(c.left(), y - metrics.height() - 1, c.width(), metrics.height()), Qt::AlignCenter,
                             count);
        }
    }
    painter.setPen(pal.color(QPalette::Text));
    for (const DateLabel& date : date_labels())
        painter.drawText(date.rect, Qt::AlignCenter, date.text);

    // The goal across the bars, over them.
    if (goal_ > 0) {
        const int y = y_of(goal_);
        QPen goal_pen(pal.color(QPalette::Text), 1, Qt::DashLine);
        painter.setPen(goal_pen);
        painter.drawLine(p.left(), y, p.right(), y);
        painter.drawText(axis_label.translated(0, y - metrics.height() / 2), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(goal_));
        // The legend, in the top line, clear of the bars and their counts.
        const QString label = QStringLiteral("目标%1杯").arg(goal_);
        const int w = metrics.horizontalAdvance(label);
        const QRect text(p.right() - w, 2, w, metrics.height());
        // The sample line is as long as two characters of the legend and uses the goal's dashed
        // pen, so it looks like the line it explains.
        const int sample = metrics.horizontalAdvance(QStringLiteral("目标"));
        painter.drawLine(text.left() - sample - 4, text.center().y(), text.left() - 4, text.center().y());
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, label);
    }
}
