#pragma once
// The panel in the look of the application's palette (appearance/look.h): its cards' style sheets, the
// colours of the texts on them, the drinking ring and the weather icons. The light look is the layout's
// own, sheet for sheet.
#include <QColor>
#include <QString>

#include "appearance/look.h"

class MyPyQtForm;
class QLabel;
class QPixmap;
class QWidget;

namespace panel_look {

// The panel's style sheets for a look, named as the layout names them.
QString card_style(const look::Look& l);
QString weather_card_style(const look::Look& l);
QString area_style(const look::Look& l);
QString reading_area_style(const look::Look& l);
QString browser_style(const look::Look& l);
QString outline_style(const look::Look& l);
QString flat_button_style(const look::Look& l);
QString item_button_style(const look::Look& l);

// Sets the sheet where it is not the widget's already.
void restyle(QWidget* w, const QString& sheet);

// The panel's own scroll bar, where the work area is too short for the layout.
QString scroll_bar_style(const look::Look& l);

// The cards' glow: white around the light look's cards (the layout's), a shade around dark ones.
QColor shadow_color(const look::Look& l);

// Restyles the panel for the current look; nothing is done when it shows that look already.
void apply(MyPyQtForm* main_window);

// Shows a weather icon in the current look: the picture as cut from its sheet is kept with the label,
// so that a later change of look draws it anew in the new colour.
void set_weather_icon(QLabel* label, const QPixmap& picture, bool rainy);

}  // namespace panel_look
