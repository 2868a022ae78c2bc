#include "month_view/day_cell.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "my_pyqt/fitting_label.h"

namespace {
constexpr int padding = 3;
// The lunar line holds four characters at its own size before it shrinks.
const QString widest_lunar = QStringLiteral("闰十一月");

// Colours that read on the palette's own base, light or dark.
bool dark(const QPalette& palette) { return palette.color(QPalette::Base).lightness() < 128; }
QColor green(const QPalette& p) { return dark(p) ? QColor(129, 199, 132) : QColor(46, 125, 50); }
QColor blue(const QPalette& p) { return dark(p) ? QColor(144, 202, 249) : QColor(21, 101, 192); }
// a and b mixed, `part` of a (0..1).
QColor blend(const QColor& a, const QColor& b, qreal part)
{
    return QColor::fromRgbF(a.redF() * part + b.redF() * (1 - part), a.greenF() * part + b.greenF() * (1 - part),
                            a.blueF() * part + b.blueF() * (1 - part));
}
// Days of the months before and after: the colour pulled toward the base.
QColor faded(const QColor& colour, const QPalette& p) { return blend(colour, p.color(QPalette::Base), 0.4); }
QColor with_alpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QFont scaled(const QFont& base, qreal factor, qreal at_least)
{
    QFont font = base;
    font.setPointSizeF(qMax(at_least, base.pointSizeF() * factor));
    return font;
}

}  // namespace

DayCell::DayCell(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DayCell::set_day(const month_texts::Day& day, const Look& look)
{
    if (day == day_ && look == look_)
        return;
    day_ = day;
    look_ = look;
    update_names();
    update();
}

void DayCell::update_names()
{
    QString name = day_.accessible_name;
    if (look_.today)
        name += QStringLiteral(" 今天");
    if (accessibleName() != name)
        setAccessibleName(name);
    const QString tip = lunar_line().elided ? name : day_.personal.join(QLatin1Char('\n'));
    if (toolTip() != tip)
        setToolTip(tip);
}

QFont DayCell::number_font() const
{
    QFont f = scaled(font(), 1.4, text_fit::min_point_size);
    f.setBold(true);
    return f;
}

QRect DayCell::number_rect() const
{
    const QFontMetrics m(number_font());
    return QRect(padding, padding, width() - 2 * padding, m.height());
}

DayCell::Line DayCell::lunar_line() const
{
    Line line;
    line.font = scaled(font(), 0.9, text_fit::min_point_size);
    const int top = number_rect().bottom() + 1;
    line.rect = QRect(padding, top, width() - 2 * padding, height() - top - padding);
    line.shown = day_.under;
    // Half a point at a time down to the smallest size, then cut.
    for (;;) {
        const QFontMetrics m(line.font);
        if (m.horizontalAdvance(line.shown) <= line.rect.width())
            return line;
        if (line.font.pointSizeF() <= text_fit::min_point_size)
            break;
        line.font.setPointSizeF(qMax(text_fit::min_point_size, line.font.pointSizeF() - 0.5));
    }
    line.shown = QFontMetrics(line.font).elidedText(day_.under, Qt::ElideRight, line.rect.width());
    line.elided = line.shown != day_.under;
    return line;
}

QColor DayCell::red(const QPalette& palette) { return dark(palette) ? QColor(255, 138, 128) : QColor(198, 40, 40); }

QFont DayCell::badge_font() const { return scaled(font(), 0.8, 7); }

QRect DayCell::badge_rect() const
{
    const int side = QFontMetrics(badge_font()).height();
    return QRect(width() - padding - side, padding, side, side);
}

QRect DayCell::personal_mark_rect() const
{
    const int side = qMax(5, QFontMetrics(badge_font()).height() / 2);
    return QRect(padding + 1, padding + 1, side, side);
}

QSize DayCell::sizeHint() const
{
    const QFontMetrics number(number_font());
    const QFontMetrics lunar(scaled(font(), 0.9, text_fit::min_point_size));
    const int badge = QFontMetrics(badge_font()).height() + 2;
    const int width =
        qMax(lunar.horizontalAdvance(widest_lunar), number.horizontalAdvance(QStringLiteral("28")) + 2 * badge);
    return QSize(width + 2 * padding + 2, number.height() + lunar.height() + 2 * padding + 2);
}

QSize DayCell::minimumSizeHint() const { return sizeHint(); }

void DayCell::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    update_names();
}

void DayCell::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void DayCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& p = palette();
    const QRect box = rect().adjusted(1, 1, -1, -1);
    const bool weekend = day_.date.dayOfWeek() >= 6;

    if (day_.kind.off)
        painter.fillRect(box, with_alpha(DayCell::red(p), look_.other_month ? 18 : 40));
    if (look_.selected)
        painter.fillRect(box, with_alpha(p.color(QPalette::Highlight), 70));
    if (look_.today) {
        QPen pen(p.color(QPalette::Highlight), 2);
        painter.setPen(pen);
        painter.drawRect(box.adjusted(1, 1, -1, -1));
    }

    QColor number = p.color(QPalette::Text);
    if (day_.kind.off || (weekend && !day_.kind.make_up))
        number = DayCell::red(p);
    QColor under = blend(number, p.color(QPalette::Base), 0.75);
    switch (day_.under_kind) {
        case month_texts::Under::festival:
        case month_texts::Under::holiday:
            under = DayCell::red(p);
            break;
        case month_texts::Under::solar_term:
            under = green(p);
            break;
        case month_texts::Under::lunar_month:
        case month_texts::Under::lunar_day:
            break;
    }
    if (look_.other_month) {
        number = faded(number, p);
        under = faded(under, p);
    }

    painter.setFont(number_font());
    painter.setPen(number);
    painter.drawText(number_rect(), Qt::AlignCenter, QString::number(day_.date.day()));

    const Line line = lunar_line();
    painter.setFont(line.font);
    painter.setPen(under);
    painter.drawText(line.rect, Qt::AlignHCenter | Qt::AlignTop, line.shown);

    if (!day_.personal.isEmpty()) {
        // Orange: neither the red of days off nor the blue of make-up days.
        QColor mark = dark(p) ? QColor(255, 183, 77) : QColor(230, 81, 0);
        if (look_.other_month)
            mark = faded(mark, p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        painter.drawEllipse(personal_mark_rect());
        painter.setBrush(Qt::NoBrush);
    }

    if (!day_.badge.isEmpty()) {
        const QRect badge = badge_rect();
        QColor colour = day_.kind.off ? DayCell::red(p) : blue(p);
        if (look_.other_month)
            colour = faded(colour, p);
        painter.setRenderHint(QPainter::Antialiasing);
        // A day off by law alone (the year's notice not known) has an outlined badge; a day from a notice,
        // a year file or the service a filled one.
        if (day_.kind.source == DaySource::law) {
            painter.setPen(QPen(colour, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            painter.setPen(colour);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRoundedRect(badge, 3, 3);
            painter.setPen(p.color(QPalette::Base));
        }
        painter.setFont(badge_font());
        painter.drawText(badge, Qt::AlignCenter, day_.badge);
    }
}
