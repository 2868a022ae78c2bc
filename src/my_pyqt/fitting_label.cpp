/*
 * Fits a single line of text by trying smaller fonts against a room rectangle, and cuts the text
 * only when no tried size fits. Every fit starts from the geometry and font captured once, before
 * the label is first changed, so a short text after a long one restores the original size. Setting
 * a text or a new room runs the same fit again on the uncut text.
 */
#include "my_pyqt/fitting_label.h"

#include <QFontMetrics>
#include <QtMath>

namespace text_fit {
namespace {

// The geometry of a size placed in room by the anchored edges of base.
QRect placed(const QSize& size, const QRect& base, const QRect& room, Qt::Alignment anchor)
{
    int x = base.x();
    if (anchor & Qt::AlignRight)
        x = base.x() + base.width() - size.width();
    else if (anchor & Qt::AlignHCenter)
        x = base.center().x() - size.width() / 2;
    int y = base.y();
    if (anchor & Qt::AlignBottom)
        y = base.y() + base.height() - size.height();
    else if (anchor & Qt::AlignVCenter)
        y = base.y() + (base.height() - size.height()) / 2;
    // Both callers pass a size no larger than room, which keeps the upper bound from falling below
    // the lower one.
    x = qBound(room.x(), x, room.x() + room.width() - size.width());
    y = qBound(room.y(), y, room.y() + room.height() - size.height());
    return QRect(QPoint(x, y), size);
}

}  // namespace

Fit fit_text(const QString& text, const QRect& base, const QFont& base_font, const QRect& room, Qt::Alignment anchor,
             int padding)
{
    Fit fit;
    fit.font = base_font;
    fit.shown = text;
    const qreal start = base_font.pointSizeF();
    // Half a point at a time, from the label's own size down to the smallest allowed.
    for (qreal size = start;; size -= 0.5) {
        // A font sized in pixels reports -1 here: it is tried once unchanged, then the text is
        // cut.
        if (size > 0)
            fit.font.setPointSizeF(size);
        const QFontMetrics metrics(fit.font);
        const QSize needed(qMax(base.width(), metrics.horizontalAdvance(text) + padding),
                           qMax(base.height(), metrics.height()));
        if (needed.width() <= room.width() && needed.height() <= room.height()) {
            fit.geometry = placed(needed, base, room, anchor);
            return fit;
        }
        // From 9 points the sizes tried are 9, 8.5 and 8; a font already below 8 is tried once,
        // never enlarged.
        if (size <= 0 || size - 0.5 < min_point_size)
            break;
    }
    // Even the smallest font is too wide: the text is cut to the room.
    const QFontMetrics metrics(fit.font);
    const QSize size(room.width(), qMin(room.height(), qMax(base.height(), metrics.height())));
    fit.geometry = placed(size, base, room, anchor);
    fit.shown = metrics.elidedText(text, Qt::ElideRight, room.width() - padding);
    fit.elided = fit.shown != text;
    return fit;
}

void apply(QLabel* label, const Fit& fit, const QString& text)
{
    label->setFont(fit.font);
    label->setGeometry(fit.geometry);
    // Through a QLabel pointer this reaches the plain, non-virtual setText, so
    // FittingLabel::setText does not call itself endlessly.
    label->setText(fit.shown);
    label->setToolTip(fit.elided ? text : QString());
    label->setAccessibleName(fit.elided ? text : QString());
}

}  // namespace text_fit

FittingLabel::FittingLabel(QWidget* parent) : QLabel(parent) {}

void FittingLabel::capture_base()
{
    if (captured_)
        return;
    captured_ = true;
    base_ = geometry();
    base_font_ = font();
    room_ = base_;
}

void FittingLabel::set_room(const QRect& room, Qt::Alignment anchor)
{
    capture_base();
    // The union keeps the label's own rectangle available even when the given room misses part of
    // it.
    room_ = room.united(base_);
    anchor_ = anchor;
    setText(full_text_);
}

void FittingLabel::setText(const QString& text)
{
    capture_base();
    full_text_ = text;
    const int padding = contentsMargins().left() + contentsMargins().right() + 2 * margin() + 2 * frameWidth() + 2;
    text_fit::apply(this, text_fit::fit_text(text, base_, base_font_, room_, anchor_, padding), text);
}
