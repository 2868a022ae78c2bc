/*
 * Holds two fixed sets of colours and works out which one goes with a palette. Nothing here
 * remembers a choice: current() reads the application's palette on each call, is_dark() judges its
 * window colour, and of() returns the matching constant. So the answer changes as soon as another
 * application palette is set, while a reference taken earlier still shows the old look.
 */
#include "appearance/look.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace look {
namespace {

// The light look is the panel as it always was: white cards, black text, the icons as drawn.
const Look light_look{
    Scheme::light,
    QColor(226, 232, 240, 200),
    QColor(214, 222, 232),
    QColor(255, 255, 255),
    QColor(255, 255, 255, 204),
    QColor(0, 0, 0),
    QColor(90, 90, 90),
    QColor(150, 80, 0),
    QColor(255, 255, 255),
    QColor(0, 0, 0),
    0,
    QColor(),  // icons as drawn
    QColor(),
    QColor(0x00, 0x78, 0xb6),
    QColor(0x14, 0x6c, 0x2e),
    QColor(0xa5, 0x1f, 0x1f),
    QColor(0x55, 0x55, 0x55),
};

// The same layout in dark cards with light text; every text reads at 4.5 : 1 or more on its card, and
// the cards stand out from the panel (1.2 : 1 or more) whatever a see-through panel lets show behind it,
// a light desktop as a dark one.
const Look dark_look{
    Scheme::dark,
    QColor(30, 32, 36, 235),
    QColor(30, 32, 36),
    QColor(66, 69, 76),
    QColor(66, 69, 76, 230),
    QColor(236, 236, 236),
    QColor(186, 186, 186),
    QColor(245, 176, 96),
    QColor(58, 61, 67),
    QColor(150, 150, 150),
    255,
    QColor(230, 230, 230),
    QColor(120, 180, 255),
    QColor(125, 190, 255),
    QColor(110, 200, 120),
    QColor(255, 120, 110),
    QColor(185, 185, 185),
};

// Undoes the sRGB curve for a component from 0 to 1, since light adds up only in linear values:
// 0.5 becomes about 0.214.
double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Returns an opaque colour; bottom counts as opaque whatever its alpha. White at alpha 204 over
// black gives 204 / 255 = 0.8 in each component.
QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

// palette() fills this by position and every field has the same type, so the compiler cannot
// notice swapped colours. Adding or moving a field means changing both lists there.
struct Roles {
    QColor window, window_text, base, alternate_base, tool_tip_base, tool_tip_text, text, button, button_text,
        bright_text, light, midlight, dark, mid, shadow, highlight, highlighted_text, link, link_visited, placeholder,
        disabled_text, disabled_highlight;
};

QPalette palette_of(const Roles& r)
{
    // The constructor derives a full palette, so roles not set below still have a value. The
    // helper's setColor() writes all colour groups, so the Disabled entries must come after it.
    QPalette p(r.button, r.window);
    const auto set = [&p](QPalette::ColorRole role, const QColor& colour) { p.setColor(role, colour); };
    set(QPalette::Window, r.window);
    set(QPalette::WindowText, r.window_text);
    set(QPalette::Base, r.base);
    set(QPalette::AlternateBase, r.alternate_base);
    set(QPalette::ToolTipBase, r.tool_tip_base);
    set(QPalette::ToolTipText, r.tool_tip_text);
    set(QPalette::Text, r.text);
    set(QPalette::Button, r.button);
    set(QPalette::ButtonText, r.button_text);
    set(QPalette::BrightText, r.bright_text);
    set(QPalette::Light, r.light);
    set(QPalette::Midlight, r.midlight);
    set(QPalette::Dark, r.dark);
    set(QPalette::Mid, r.mid);
    set(QPalette::Shadow, r.shadow);
    set(QPalette::Highlight, r.highlight);
    set(QPalette::HighlightedText, r.highlighted_text);
    set(QPalette::Link, r.link);
    set(QPalette::LinkVisited, r.link_visited);
    set(QPalette::PlaceholderText, r.placeholder);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, r.disabled_text);
    p.setColor(QPalette::Disabled, QPalette::Highlight, r.disabled_highlight);
    return p;
}

}  // namespace

const Look& of(Scheme scheme) { return scheme == Scheme::dark ? dark_look : light_look; }

// lightness() runs from 0 to 255. The program's own palettes lie well apart: (43, 45, 49) gives 46
// and (239, 239, 239) gives 239.
bool is_dark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

const Look& of(const QPalette& palette) { return of(is_dark(palette) ? Scheme::dark : Scheme::light); }

const Look& current() { return of(QGuiApplication::palette()); }

QPalette palette(Scheme scheme)
{
    static const QPalette light =
        palette_of(Roles{QColor(239, 239, 239), QColor(0, 0, 0),       QColor(255, 255, 255), QColor(247, 247, 247),
                         QColor(255, 255, 220), QColor(0, 0, 0),       QColor(0, 0, 0),       QColor(239, 239, 239),
                         QColor(0, 0, 0),       QColor(255, 255, 255), QColor(255, 255, 255), QColor(202, 202, 202),
                         QColor(159, 159, 159), QColor(184, 184, 184), QColor(118, 118, 118), QColor(30, 100, 170),
                         QColor(255, 255, 255), QColor(0, 87, 174),    QColor(100, 74, 155),  QColor(110, 110, 110),
                         QColor(150, 150, 150), QColor(145, 145, 145)});
    // Fields and check boxes lighter than the window: Fusion outlines them in a darker shade of the
    // window's colour, which a dark window would swallow.
    static const QPalette dark =
        palette_of(Roles{QColor(43, 45, 49),    QColor(232, 232, 232), QColor(58, 61, 67),    QColor(66, 69, 75),
                         QColor(50, 52, 57),    QColor(232, 232, 232), QColor(232, 232, 232), QColor(55, 58, 63),
                         QColor(232, 232, 232), QColor(255, 255, 255), QColor(80, 83, 90),    QColor(66, 69, 75),
                         QColor(25, 26, 29),    QColor(45, 47, 52),    QColor(0, 0, 0),       QColor(47, 111, 192),
                         QColor(255, 255, 255), QColor(110, 180, 255), QColor(190, 150, 255), QColor(150, 150, 150),
                         QColor(120, 120, 120), QColor(80, 80, 80)});
    return scheme == Scheme::dark ? dark : light;
}

double contrast(const QColor& text, const QColor& background, const QColor& behind)
{
    // The background is flattened first, as the text is seen over the result and not over `behind`
    // itself. Dividing the larger luminance by the smaller makes the order irrelevant; black and
    // white give 1.05 / 0.05 = 21.
    const QColor back = over(background, behind);
    const double a = luminance(over(text, back));
    const double b = luminance(back);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QPixmap tinted(const QPixmap& picture, const QColor& colour)
{
    // An invalid colour means no tint: the light look leaves icon and rain_icon as QColor(), so
    // they come back as drawn.
    if (picture.isNull() || !colour.isValid())
        return picture;
    // size() is in device pixels, so the ratio is set before the painter opens to give both
    // pixmaps one scale. A new pixmap's contents are undefined, hence the transparent fill.
    QPixmap out(picture.size());
    out.setDevicePixelRatio(picture.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawPixmap(0, 0, picture);
    // SourceIn keeps the fill in proportion to the alpha already drawn. The rectangle is in
    // logical units: at ratio 2, a 48 pixel picture needs 24 of them and the rest is clipped.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), picture.size()), colour);
    return out;
}

}  // namespace look
