#pragma once
// The program's two looks, light and dark: every colour the panel and its windows rely on, and a full
// palette for the windows and boxes. Which one is in use follows from the application's palette: the
// appearance (appearance.h) makes sure its lightness is the chosen one's.
#include <QColor>
#include <QPalette>

class QPixmap;

namespace look {

enum class Scheme { light, dark };

struct Look {
    Scheme scheme;
    // The frameless windows' background: with a compositor that blurs what lies behind, and opaque.
    QColor frame_tint_blurred;
    QColor frame_tint;
    // The panel's cards and what is written on them.
    QColor card;
    QColor weather_card;  // the weather card, a little see-through
    QColor card_text;
    QColor muted_text;  // the time of a kept forecast beside the county
    QColor note_text;   // the holiday card's line about a year not known in full
    QColor item_button;
    QColor item_button_border;
    // The drinking ring: the grey level of the ring behind the progress (seen at alpha 50).
    int ring_grey;
    // The weather icons (cut from the black sheet, and from the blue one on rainy days).
    QColor icon;
    QColor rain_icon;
    // The hot-search table's links, in place of the page's own blue where that does not read.
    QColor link;
    // What a row of the settings windows says: works, fails, a plain note.
    QColor works;
    QColor fails;
    QColor note;
};

const Look& of(Scheme scheme);
// The look that goes with a palette: dark when its window colour is dark.
const Look& of(const QPalette& palette);
// The look of the application's palette now.
const Look& current();

// Whether a palette is a dark one (its window colour is darker than mid-grey).
bool is_dark(const QPalette& palette);

// The program's own palette of a look, for windows and boxes where the desktop's does not fit it.
QPalette palette(Scheme scheme);

// The contrast ratio of two colours (1 to 21), as the accessibility guidelines define it; a colour
// that is not opaque is taken as it shows over `behind`.
double contrast(const QColor& text, const QColor& background, const QColor& behind = Qt::white);

// The picture with every pixel in `colour`, its transparency kept: an icon drawn in another colour.
QPixmap tinted(const QPixmap& picture, const QColor& colour);

}  // namespace look
