#include "module/drink_paint.h"

#include <QConicalGradient>
#include <QFont>
#include <QPainter>
#include <limits>

#include "appearance/look.h"
#include "my_pyqt_form.h"

namespace drink_paint {
namespace {

const QRect ring_rect(42, 293, 120, 120);
constexpr int full_circle = 360 * 16;
constexpr int twelve_o_clock = 90 * 16;

// The card's brushes are conical gradients with the same colour at both stops: a flat colour.
QBrush flat_gradient(const QColor& color)
{
    QConicalGradient gradient(50, 50, 91);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, color);
    return QBrush(gradient);
}

}  // namespace

QString drink_text(int schedule, int drinking_count, const QString& view_message)
{
    if (view_message == QLatin1String("positive"))
        return QStringLiteral("今天第%1杯水").arg(schedule);
    const qint64 left = static_cast<qint64>(drinking_count) - schedule;
    if (left > 0)
        return QStringLiteral("还有%1杯水").arg(left);
    if (left == 0)
        return QStringLiteral("%1杯水目标完成").arg(drinking_count);
    return QStringLiteral("今天第%1杯水").arg(schedule);
}

int progress_span(int schedule, int drinking_count)
{
    if (drinking_count <= 0)
        return 0;
    // 360 * schedule / drinking_count degrees, negated, in sixteenths, truncated toward zero: exact in
    // integers, where C++ division truncates toward zero as well.
    const qint64 span = -(static_cast<qint64>(full_circle) * schedule) / drinking_count;
    if (span < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (span > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(span);
}

QPen make_background_arc_pen(int line_color)
{
    QPen pen(flat_gradient(QColor(line_color, line_color, line_color, 50)), 5);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

QPen make_progress_pen(const QColor& text_color)
{
    QPen pen(flat_gradient(text_color), 5);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void paint_card(QPainter& painter, const QPen& background_arc_pen, const QPen& pen, const QColor& text_color,
                int schedule, int drinking_count, const QString& view_message, QColor card_color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    card_color.setAlpha(240);
    painter.setPen(QPen(flat_gradient(card_color), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(flat_gradient(card_color));
    painter.drawRoundedRect(card_rect, 10, 10);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(background_arc_pen);
    painter.drawArc(ring_rect, 0, full_circle);

    // A target of 0 (only from a hand-edited file) has no progress to show.
    if (drinking_count > 0) {
        painter.setPen(pen);
        painter.drawArc(ring_rect, twelve_o_clock, progress_span(schedule, drinking_count));
    }

    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(text_color);
    painter.drawText(card_rect, Qt::AlignCenter, drink_text(schedule, drinking_count, view_message));
    painter.restore();
}

void paint_card(QPainter& painter, int schedule, int drinking_count, const QString& view_message)
{
    const QColor text_color(QStringLiteral("#000"));
    paint_card(painter, make_background_arc_pen(0), make_progress_pen(text_color), text_color, schedule, drinking_count,
               view_message);
}

void paintEvent(MyPyQtForm* main_window, QPaintEvent* event)
{
    Q_UNUSED(event);
    MyPyQtForm* m = main_window;
    m->background_arc_pen = make_background_arc_pen(m->line_color);
    m->pen = make_progress_pen(QColor(m->text_color));
    QPainter painter(m->panel_content);
    paint_card(painter, m->background_arc_pen, m->pen, QColor(m->text_color), m->schedule, m->drinking_count,
               m->view_message, look::of(m->palette()).card);
}

}  // namespace drink_paint
