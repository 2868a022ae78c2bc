#pragma once
// The drinking card, painted beneath the panel's widgets (on the content widget) while it is slid in.
#include <QColor>
#include <QPen>
#include <QRect>
#include <QString>

class MyPyQtForm;
class QPaintEvent;
class QPainter;

namespace drink_paint {

// Where the card lies on the panel: all that a repaint of the card has to cover.
inline const QRect card_rect(12, 276, 181, 154);

// Paints the card beneath the panel's widgets, rebuilding its two ring pens (`background_arc_pen`, `pen`).
void paintEvent(MyPyQtForm* main_window, QPaintEvent* event);

// The line in the middle of the ring for a count, a target and a text mode.
QString drink_text(int schedule, int drinking_count, const QString& view_message);
// The progress arc's span in sixteenths of a degree (negative: clockwise); 0 for a target of 0 or less.
int progress_span(int schedule, int drinking_count);

// The pens of the grey background ring and of the progress arc.
QPen make_background_arc_pen(int line_color);
QPen make_progress_pen(const QColor& text_color);

// Paints the card in panel coordinates (card at x 12, y 276, 181 x 154) on any paint device, the card
// in card_color (at alpha 240). A target of 0 or less draws no progress arc.
void paint_card(QPainter& painter, const QPen& background_arc_pen, const QPen& pen, const QColor& text_color,
                int schedule, int drinking_count, const QString& view_message,
                QColor card_color = QColor(255, 255, 255));
// The same with the panel's colours: black text and arc, grey level 0 for the background ring.
void paint_card(QPainter& painter, int schedule, int drinking_count, const QString& view_message);

}  // namespace drink_paint
