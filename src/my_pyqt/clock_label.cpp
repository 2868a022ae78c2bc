#include "my_pyqt/clock_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

namespace {
// The characters a clock shows, in the order of the glyphs kept for them.
constexpr char clock_characters[] = "0123456789: ";
}  // namespace

ClockLabel::ClockLabel(QWidget* parent) : QLabel(parent) {}

int ClockLabel::glyph_index(QChar c)
{
    static_assert(sizeof clock_characters - 1 == glyph_count, "one glyph per clock character");
    for (int i = 0; i < glyph_count; ++i)
        if (c == QLatin1Char(clock_characters[i]))
            return i;
    return -1;
}

// Centred plain text of clock characters only, on a label without frame, margin, indent or picture:
// what QLabel would draw with the font's glyphs side by side.
bool ClockLabel::paints_itself(const QString& text) const
{
    if (text.isEmpty() || textFormat() == Qt::RichText || alignment() != Qt::AlignCenter ||
        frameShape() != QFrame::NoFrame || margin() != 0 || indent() > 0 || !styleSheet().isEmpty())
        return false;
    for (const QChar c : text)
        if (glyph_index(c) < 0)
            return false;
    return true;
}

const std::array<ClockLabel::Glyph, ClockLabel::glyph_count>& ClockLabel::glyphs() const
{
    if (!glyphs_ready_) {
        const QFontMetricsF metrics(font());
        for (int i = 0; i < glyph_count; ++i) {
            const QChar c = QLatin1Char(clock_characters[i]);
            Glyph& glyph = glyphs_[size_t(i)];
            glyph.text = QStaticText(QString(c));
            glyph.text.setTextFormat(Qt::PlainText);
            glyph.text.prepare(QTransform(), font());
            glyph.advance = metrics.horizontalAdvance(c);
            // The ink may reach beyond the advance; the box covers both, from the line's top.
            glyph.ink = metrics.boundingRect(c).translated(0, metrics.ascent()) |
                        QRectF(0, 0, glyph.advance, metrics.ascent() + metrics.descent());
        }
        line_height_ = metrics.ascent() + metrics.descent();
        glyphs_ready_ = true;
    }
    return glyphs_;
}

qreal ClockLabel::text_width(const QString& text) const
{
    qreal width = 0;
    for (const QChar c : text)
        width += glyphs()[size_t(glyph_index(c))].advance;
    return width;
}

// The top left of the text centred in the contents, as QLabel places one line.
QPointF ClockLabel::text_origin(const QString& text) const
{
    const qreal width = text_width(text);  // the glyphs first: they measure the line height
    const QRectF area = contentsRect();
    return {area.left() + (area.width() - width) / 2, area.top() + (area.height() - line_height_) / 2};
}

// Where a glyph drawn at x may put ink, one pixel wider on each side for the antialiased edge.
QRect ClockLabel::glyph_box(QChar c, qreal x, qreal top) const
{
    return glyphs()[size_t(glyph_index(c))].ink.translated(x, top).toAlignedRect().adjusted(-1, -1, 1, 1);
}

void ClockLabel::set_clock_text(const QString& text)
{
    const QString before = this->text();
    if (text == before)
        return;
    const bool in_place = updatesEnabled() && isVisible() && before.size() == text.size() && paints_itself(before) &&
                          paints_itself(text) && qFuzzyCompare(text_width(before), text_width(text));
    if (!in_place) {
        setText(text);
        return;
    }
    // QLabel::setText marks its whole contents for repainting. With updates held for that moment it
    // only takes the text and tells a screen reader; the characters that changed are marked here.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    const QPointF origin = text_origin(text);
    qreal x = origin.x();
    QRegion changed;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != before[i])
            changed += glyph_box(before[i], x, origin.y()) | glyph_box(text[i], x, origin.y());
        x += glyphs()[size_t(glyph_index(text[i]))].advance;
    }
    update(changed & contentsRect());
}

void ClockLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = text();
    if (!paints_itself(shown)) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QPointF origin = text_origin(shown);
    qreal x = origin.x();
    for (const QChar c : shown) {
        const Glyph& glyph = glyphs()[size_t(glyph_index(c))];
        if (event->region().intersects(glyph_box(c, x, origin.y())))
            painter.drawStaticText(QPointF(x, origin.y()), glyph.text);
        x += glyph.advance;
    }
}

void ClockLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        glyphs_ready_ = false;
    QLabel::changeEvent(event);
}
