/*
 * Builds the panel's style sheets from a look's colours and puts them, with palettes, icon tints
 * and glow colours, on the panel's widgets. apply() is the driver: it takes the current look,
 * compares its scheme with the one noted on the panel, and otherwise goes through the widgets one
 * group after another. The sheet functions only turn a look into text and touch no widget, so a
 * card's own restyle function can use them too. Weather icons take a second path:
 * set_weather_icon() leaves the untinted picture on its label as a property, and apply() tints
 * from that picture again.
 */
#include "module/panel_look.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "module/card_table.h"
#include "module/content_cards.h"
#include "my_pyqt_form.h"

namespace panel_look {
namespace {

// Names of dynamic properties: the first two lie on a weather label, the third on the panel. The
// code that sets them and the code that reads them must use the same constants, since a misspelt
// property name reads as an invalid value and raises no error.
const char* const original_icon = "vantor_icon_as_cut";
const char* const rainy_icon = "vantor_icon_rainy";
const char* const shown_scheme = "vantor_look";

QString rgb(const QColor& c) { return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// As the layout writes it: "rgba(255, 255, 255, 1)", "rgba(255, 255, 255, 0.8)".
QString rgba(const QColor& c)
{
    // The alpha is rounded to one decimal: 204 of 255 is 0.8 and is written "0.8", 128 of 255 is
    // about 0.502 and becomes "0.5", and full opacity becomes "1".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(qRound(c.alphaF() * 10) / 10.0));
}

QString card_like(const look::Look& l, const QColor& card)
{
    // Both strings go to a single arg() call, which fills %2 in its two places, so the border
    // takes the fill's colour and does not stand out from it.
    return QStringLiteral(
               "    border-style: solid;\n    border-radius: 10px;\n    border: 1px groove gray;\n    color: %1;\n"
               "    border-color: %2;\n    background-color: %2;")
        .arg(rgb(l.card_text), rgba(card));
}

}  // namespace

void restyle(QWidget* w, const QString& sheet)
{
    // Setting a sheet makes Qt polish the widget and its children again even when the text is the
    // same, so an equal sheet is left alone.
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

namespace {

void retint(QLabel* label, const look::Look& l)
{
    // The property is missing until set_weather_icon() has run for this label, and such a label
    // keeps what it shows. The tint starts from the stored picture, not from the pixmap on show,
    // so repeated changes of look do not tint a tinted picture.
    const QVariant cut = label->property(original_icon);
    if (!cut.isValid())
        return;
    const QPixmap picture = cut.value<QPixmap>();
    label->setPixmap(look::tinted(picture, label->property(rainy_icon).toBool() ? l.rain_icon : l.icon));
}

}  // namespace

QString scroll_bar_style(const look::Look& l)
{
    // Slim, in the panel's right margin beside the cards.
    const QString handle = l.scheme == look::Scheme::light ? QStringLiteral("rgba(0, 0, 0, 90)")
                                                           : QStringLiteral("rgba(255, 255, 255, 90)");
    // The bar is 10 wide and the handle has a margin of 1 on each side, which leaves 8, so a
    // radius of 4 rounds its ends fully. The zero-height line parts remove the arrow buttons, and
    // min-height keeps the handle large enough to grab when the content is long.
    return QStringLiteral(
               "QScrollBar:vertical { width: 10px; background: transparent; margin: 0; border: none; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 40px; margin: 1px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(handle);
}

QColor shadow_color(const look::Look& l)
{
    return l.scheme == look::Scheme::light ? QColor(Qt::white) : QColor(0, 0, 0, 160);
}

QString card_style(const look::Look& l) { return card_like(l, l.card); }
QString weather_card_style(const look::Look& l) { return card_like(l, l.weather_card); }

// Unlike the reading area, this fill is written with rgb(), so any transparency of the card colour
// is dropped and the area is opaque.
QString area_style(const look::Look& l)
{
    return QStringLiteral(
               "border-style: solid;\nborder-radius: 10px;\nborder: 1px groove gray;\ncolor: %1;\n"
               "border-color: %2;\nbackground-color: %2;")
        .arg(rgb(l.card_text), rgb(l.card));
}

QString reading_area_style(const look::Look& l)
{
    return QStringLiteral(
               "    border-style: solid;\n    border-radius: 10px;\n    border: 1px groove gray;\n    color: %1;\n"
               "border-color: %2;\nbackground-color: %2;")
        .arg(rgb(l.card_text), rgba(l.card));
}

// No background is named here and the border is 0 wide, so the sheet decides only the text colour
// and the corner radius.
QString browser_style(const look::Look& l)
{
    return QStringLiteral(
               "    border-style: solid;\n    border-radius: 10px;\n    border: 0px groove gray;\n    color: %1;")
        .arg(rgb(l.card_text));
}

// Only the border is coloured; the sheet sets no background.
QString outline_style(const look::Look& l)
{
    return QStringLiteral(
               "    border-style: solid;\n    border-radius: 10px;\n    border: 1px groove gray;\n    color: %1;\n"
               "    border-color: %2;")
        .arg(rgb(l.card_text), rgba(l.card));
}

QString flat_button_style(const look::Look& l)
{
    const QString text = l.scheme == look::Scheme::light ? QStringLiteral("#000") : l.card_text.name();
    return QStringLiteral("background:rgba(0,0,0,0);color: %1;").arg(text);
}

QString item_button_style(const look::Look& l)
{
    return QStringLiteral(
               "    border-style: solid;\n    border-radius: 10px;\n    border: 1px groove gray;\n    color: %1;\n"
               "    border-color: %2;\n    background-color: %3;")
        .arg(rgb(l.card_text), rgb(l.item_button_border), rgb(l.item_button));
}

void apply(MyPyQtForm* main_window)
{
    MyPyQtForm* m = main_window;
    const look::Look& l = look::current();
    // The validity test matters on the first call: an unset property converts to 0, which could
    // equal a scheme's number and leave the panel unstyled. Only the scheme is compared, so
    // changing a colour within the same scheme needs more than a call to apply().
    if (m->property(shown_scheme).isValid() && m->property(shown_scheme).toInt() == int(l.scheme))
        return;
    m->setProperty(shown_scheme, int(l.scheme));

    for (QWidget* w : std::initializer_list<QWidget*>{m->label, m->push_button_schedule, m->push_button_info})
        restyle(w, card_style(l));
    restyle(m->label_5, weather_card_style(l));
    // Each card: its button as a card, its widgets as the card's row says.
    for (const cards::Card& card : card_table::all()) {
        // Only a card's first button is styled here. A card may list no button, or its button may
        // not be found, and then the step is skipped.
        if (QPushButton* button = card.buttons.empty() ? nullptr : card_table::button(m, card.buttons.front()))
            restyle(button, card_style(l));
        // The card's own function is optional; it gets the card's widget and the look, and it
        // decides which sheets to use.
        if (card.restyle)
            card.restyle(content_cards::host(m), card_table::widget(m, card), l);
    }
    restyle(m->push_button_copy_bottom, outline_style(l));
    // The flat buttons have no border of their own (the panel's constructor).
    for (QPushButton* flat : {m->label_add, m->push_button_restart})
        restyle(flat, flat_button_style(l) + QStringLiteral("border: none;"));
    // The panel's own scroll bar (the cards restyle theirs), and the one in its right margin (panel_fit).
    restyle(m->panel_scroll->verticalScrollBar(), scroll_bar_style(l));
    // The margin bar exists only once panel_fit::fit() has run. When it is made later, it copies
    // the sheet of the scroll area's own bar, which was restyled just above, so both orders end in
    // the same look.
    if (auto* bar = m->findChild<QScrollBar*>(QStringLiteral("panel_scroll_bar"), Qt::FindDirectChildrenOnly))
        restyle(bar, scroll_bar_style(l));
    if (m->weather_label)
        restyle(m->weather_label, QStringLiteral("color: %1;").arg(rgb(l.muted_text)));
    if (m->holiday_note_label)
        restyle(m->holiday_note_label, QStringLiteral("color: %1;").arg(rgb(l.note_text)));

    // The texts without a sheet of their own (the clock, the date block, the weather, the holiday list)
    // are written in the panel's window text colour.
    QPalette texts = m->palette();
    // Only these three roles change; the rest of the panel's palette is kept because the copy
    // starts from it.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        texts.setColor(role, l.card_text);
    m->setPalette(texts);
    // The clock paints its own background, the clock card's colour.
    QPalette clock = m->time_label->palette();
    // The clock label gets a palette of its own because its Window role must be the card's colour,
    // while the panel's Window role stays as it was.
    clock.setColor(QPalette::Window, l.card);
    clock.setColor(QPalette::WindowText, l.card_text);
    m->time_label->setPalette(clock);

    // The drinking ring: its text and progress arc, and the grey of the ring behind it.
    m->text_color = l.scheme == look::Scheme::light ? QStringLiteral("#000") : l.card_text.name();
    // The ring's colours are plain values held by the panel, and assigning them repaints nothing;
    // the update() calls at the end ask for that.
    m->line_color = l.ring_grey;
    for (const WeatherSlot& slot : m->weather_list)
        retint(slot.image, l);
    // The cards' soft glow: white around white cards, a shade around dark ones.
    for (QWidget* w : m->panel_content->findChildren<QWidget*>())
        if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(w->graphicsEffect()))
            shadow->setColor(shadow_color(l));
    m->panel_content->update();
    m->update();
}

// Stores the picture and the rainy flag before drawing, because retint() later needs both to make
// the same choice between the rain colour and the ordinary icon colour. Calling it again replaces
// both, so the label follows the latest weather.
void set_weather_icon(QLabel* label, const QPixmap& picture, bool rainy)
{
    label->setProperty(original_icon, QVariant::fromValue(picture));
    label->setProperty(rainy_icon, rainy);
    const look::Look& l = look::current();
    label->setPixmap(look::tinted(picture, rainy ? l.rain_icon : l.icon));
}

}  // namespace panel_look
