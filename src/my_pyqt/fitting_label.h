#pragma once
// Texts shown whole whatever their length and the screen's scale: a label grows into the room around
// it, keeping the edge it is anchored to; where that is not enough its font shrinks, down to 8 points;
// only below that is the text cut with "…" (the whole text then in its tooltip and for screen readers).
#include <QFont>
#include <QLabel>
#include <QRect>

namespace text_fit {

constexpr qreal min_point_size = 8;

struct Fit {
    QRect geometry;
    QFont font;
    QString shown;  // the text, or its elided form
    bool elided = false;
};

// How text fits: base and base_font are the label's own geometry and font, room the rectangle it may
// take (in its parent), anchor the edges it keeps (Qt::AlignRight keeps the right edge, AlignLeft the
// left; AlignBottom, AlignTop or AlignVCenter the vertical one). padding is the width the label needs
// around its text (margins, frame).
Fit fit_text(const QString& text, const QRect& base, const QFont& base_font, const QRect& room, Qt::Alignment anchor,
             int padding = 2);
// Gives a label the geometry, the font and the text of a fit.
void apply(QLabel* label, const Fit& fit, const QString& text);

}  // namespace text_fit

// A label whose every text is fitted (text_fit) into its room; until set_room is called the room is
// its own geometry.
class FittingLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittingLabel(QWidget* parent = nullptr);

    void set_room(const QRect& room, Qt::Alignment anchor);
    // Hides QLabel::setText, so that every text set through a FittingLabel pointer is fitted.
    void setText(const QString& text);
    // The whole text, also when the label shows it cut.
    QString full_text() const { return full_text_; }

private:
    void capture_base();
    bool captured_ = false;
    QString full_text_;
    QRect base_;
    QFont base_font_;
    QRect room_;
    Qt::Alignment anchor_ = Qt::AlignLeft | Qt::AlignVCenter;
};
