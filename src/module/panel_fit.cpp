#include "module/panel_fit.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "module/card_table.h"
#include "my_pyqt_form.h"

namespace panel_fit {
namespace {

// The layout's bands: the card area starts at 490 and is 531 high, with 11 below it.
constexpr int card_top = 490;
constexpr int full_card_height = 531;
constexpr int bottom_margin = layout_height - card_top - full_card_height;
// The card buttons' row: from 12 to 385, at 440, 41 high.
constexpr int button_row_left = 12;
constexpr int button_row_width = 373;
constexpr int button_row_top = 440;
constexpr int button_height = 41;
constexpr int button_gap = 10;

// The cards' places in the card area, as start-up puts them (init_module): the browser 10 below the
// area's top and 10 short of its foot, the three scroll areas 5 below and 6 short.
void place_cards(MyPyQtForm* m, int card)
{
    m->push_button_info->setGeometry(12, card_top, 376, card);
    const std::vector<cards::Card>& table = card_table::all();
    for (const cards::Card& c : table) {
        QWidget* widget = card_table::widget(m, c);
        if (c.fit == cards::CardFit::browser)
            widget->setGeometry(20, card_top + 10, 361, card - 20);
        else
            widget->setGeometry(18, card_top + 5, 364, card - 11);
    }
    // The card buttons above the area: the layout's four where it has them; with the folder cards, all
    // of them side by side in the same row, 10 apart.
    if (table.size() > 4) {
        const int count = int(table.size());
        const int width = (button_row_width - (count - 1) * button_gap) / count;
        for (int i = 0; i < count; ++i)
            if (QPushButton* button =
                    table[i].buttons.empty() ? nullptr : card_table::button(m, table[i].buttons.front()))
                button->setGeometry(button_row_left + i * (width + button_gap), button_row_top, width, button_height);
    }
    // The outline beneath the card is never seen: it stays inside the card.
    const int outline = qMin(381, card_top + card - 20 - 620);
    m->push_button_copy_bottom->setVisible(outline > 0);
    if (outline > 0)
        m->push_button_copy_bottom->setGeometry(40, 620, 311, outline);
}

// The panel's scroll bar, over its right margin beside the cards: the scroll area's own bar would take
// its width from the content and leave the right margin far narrower than the left. It moves with the
// scroll area's bar, which stays hidden (and still takes the wheel).
QScrollBar* margin_bar(MyPyQtForm* m)
{
    if (auto* bar = m->findChild<QScrollBar*>(QStringLiteral("panel_scroll_bar"), Qt::FindDirectChildrenOnly))
        return bar;
    QScrollBar* own = m->panel_scroll->verticalScrollBar();
    m->panel_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* bar = new QScrollBar(Qt::Vertical, m);
    bar->setObjectName(QStringLiteral("panel_scroll_bar"));
    bar->setStyleSheet(own->styleSheet());
    bar->setRange(own->minimum(), own->maximum());
    bar->setPageStep(own->pageStep());
    bar->setSingleStep(own->singleStep());
    bar->setValue(own->value());
    QObject::connect(own, &QScrollBar::rangeChanged, bar, [bar, own](int least, int most) {
        bar->setRange(least, most);
        bar->setPageStep(own->pageStep());
        bar->setVisible(most > least);
    });
    QObject::connect(own, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    QObject::connect(bar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    bar->setVisible(own->maximum() > own->minimum());
    return bar;
}

}  // namespace

int card_height(int panel_height)
{
    return qBound(least_card_height, panel_height - card_top - bottom_margin, full_card_height);
}

int content_height(int panel_height)
{
    return qMax(panel_height, card_top + card_height(panel_height) + bottom_margin);
}

void fit(MyPyQtForm* main_window)
{
    MyPyQtForm* m = main_window;
    if (!m->panel_scroll || !m->panel_content)
        return;
    m->panel_scroll->setGeometry(0, 0, m->width(), m->height());
    const int height = content_height(m->height());
    // The content keeps the panel's width; a scroll bar lies in the right margin, beside the cards.
    m->panel_content->setFixedSize(m->width(), height);
    place_cards(m, card_height(m->height()));
    constexpr int bar_width = 10;
    QScrollBar* bar = margin_bar(m);
    bar->setGeometry(m->width() - bar_width - 1, 0, bar_width, m->height());
    bar->raise();
}

}  // namespace panel_fit
