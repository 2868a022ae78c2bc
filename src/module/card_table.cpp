#include "module/card_table.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>

#include "module/content_cards.h"
#include "module/panel_look.h"
#include "my_pyqt_form.h"

namespace card_table {
namespace {

using cards::Card;
using cards::CardButton;
using cards::CardFit;
using cards::CardHost;
using service_settings::Id;
using Slot = void (MyPyQtForm::*)();

// A button of the layout whose click runs the panel's slot.
CardButton layout_button(const char* name, std::vector<Id> needs, Slot slot, bool any_serves = false)
{
    return {QString::fromLatin1(name), std::move(needs), any_serves,
            [slot](CardHost& host) { (content_cards::panel_of(host)->*slot)(); }};
}

void restyle_area(QScrollArea* area, const QString& sheet, const look::Look& l)
{
    panel_look::restyle(area, sheet);
    panel_look::restyle(area->verticalScrollBar(), panel_look::scroll_bar_style(l));
}

std::vector<Card> layout_cards()
{
    std::vector<Card> table;
    table.push_back(
        {QStringLiteral("weibo"),
         {},
         {layout_button("push_button_weibo_info", {Id::hot_search}, &MyPyQtForm::push_button_weibo_click)},
         [](CardHost& h) -> QWidget* { return content_cards::panel_of(h)->weibo_text_browser; },
         CardFit::browser,
         [](CardHost&, QWidget* card, const look::Look& l) { panel_look::restyle(card, panel_look::browser_style(l)); },
         {}});
    table.push_back({QStringLiteral("60s"),
                     {},
                     {layout_button("push_button_60s_news", {Id::content_api, Id::news_image_fallback},
                                    &MyPyQtForm::push_button_60s_click, true)},
                     [](CardHost& h) -> QWidget* { return content_cards::panel_of(h)->scroll_area; },
                     CardFit::area,
                     [](CardHost& h, QWidget*, const look::Look& l) {
                         restyle_area(content_cards::panel_of(h)->scroll_area, panel_look::area_style(l), l);
                     },
                     {}});
    table.push_back({QStringLiteral("looking"),
                     {},
                     {layout_button("push_button_looking", {}, &MyPyQtForm::push_button_looking_click),
                      layout_button("push_button_looking_fish", {Id::calendar_image_api},
                                    &MyPyQtForm::push_button_looking_fish_click),
                      layout_button("push_button_looking_everyday", {Id::daily_image_api, Id::daily_image_file},
                                    &MyPyQtForm::push_button_looking_everyday_click)},
                     [](CardHost& h) -> QWidget* {
                         MyPyQtForm* m = content_cards::panel_of(h);
                         // The buttons keep their places when the card area is shorter than they need: the card
                         // scrolls.
                         m->scrollAreaWidgetContents_2->setMinimumHeight(81);
                         return m->looking_area;
                     },
                     CardFit::area,
                     [](CardHost& h, QWidget*, const look::Look& l) {
                         MyPyQtForm* m = content_cards::panel_of(h);
                         restyle_area(m->looking_area, panel_look::area_style(l), l);
                         for (QPushButton* item : {m->push_button_looking_fish, m->push_button_looking_everyday})
                             panel_look::restyle(item, panel_look::item_button_style(l));
                     },
                     {}});
    table.push_back(
        {QStringLiteral("reading"),
         {},
         {layout_button("push_button_reading", {}, &MyPyQtForm::push_button_reading_click),
          layout_button("push_button_reading_history", {Id::content_api},
                        &MyPyQtForm::push_button_reading_history_click),
          layout_button("push_button_reading_life", {Id::content_api}, &MyPyQtForm::push_button_reading_life_click),
          layout_button("push_button_reading_riddle", {Id::content_api}, &MyPyQtForm::push_button_reading_riddle_click),
          layout_button("push_button_reading_rainbow", {Id::content_api},
                        &MyPyQtForm::push_button_reading_rainbow_click),
          layout_button("push_button_reading_morning", {Id::content_api},
                        &MyPyQtForm::push_button_reading_morning_click),
          layout_button("push_button_reading_night", {Id::content_api}, &MyPyQtForm::push_button_reading_night_click),
          layout_button("push_button_reading_chicken_1", {Id::content_api},
                        &MyPyQtForm::push_button_reading_chicken_1_click),
          layout_button("push_button_reading_chicken_2", {Id::content_api},
                        &MyPyQtForm::push_button_reading_chicken_2_click),
          layout_button("push_button_reading_cheesy_love", {Id::content_api},
                        &MyPyQtForm::push_button_reading_cheesy_love_click)},
         [](CardHost& h) -> QWidget* {
             MyPyQtForm* m = content_cards::panel_of(h);
             m->scrollAreaWidgetContents_3->setMinimumHeight(321);
             return m->reading_area;
         },
         CardFit::area,
         [](CardHost& h, QWidget*, const look::Look& l) {
             MyPyQtForm* m = content_cards::panel_of(h);
             restyle_area(m->reading_area, panel_look::reading_area_style(l), l);
             panel_look::restyle(m->looking_area_2, panel_look::reading_area_style(l));
             for (QPushButton* item :
                  {m->push_button_reading_history, m->push_button_reading_life, m->push_button_reading_riddle,
                   m->push_button_reading_rainbow, m->push_button_reading_morning, m->push_button_reading_night,
                   m->push_button_reading_chicken_1, m->push_button_reading_chicken_2,
                   m->push_button_reading_cheesy_love})
                 panel_look::restyle(item, panel_look::item_button_style(l));
         },
         {}});
    return table;
}

// The widgets made for the cards, by the `see_card` value, kept with the panel.
class MadeCards : public QObject {
public:
    explicit MadeCards(MyPyQtForm* panel) : QObject(panel) { setObjectName(QStringLiteral("made_cards")); }
    static MadeCards& of(MyPyQtForm* m)
    {
        auto* made = m->findChild<MadeCards*>(QStringLiteral("made_cards"), Qt::FindDirectChildrenOnly);
        return made ? *made : *new MadeCards(m);
    }
    QHash<QString, QPointer<QWidget>> widgets;
};

}  // namespace

const std::vector<Card>& all()
{
    static const std::vector<Card> table = [] {
        std::vector<Card> rows = layout_cards();
        for (Card& card : cards::folder_cards())
            rows.push_back(std::move(card));
        return rows;
    }();
    return table;
}

QWidget* widget(MyPyQtForm* m, const Card& card)
{
    QPointer<QWidget>& made = MadeCards::of(m).widgets[card.see_card];
    if (!made)
        made = card.make(content_cards::host(m));
    return made;
}

QPushButton* button(MyPyQtForm* m, const CardButton& button) { return m->findChild<QPushButton*>(button.object_name); }

void make_all(MyPyQtForm* m)
{
    CardHost& host = content_cards::host(m);
    for (const Card& card : all()) {
        widget(m, card)->hide();
        if (card.button_text.isEmpty() || card.buttons.empty() || button(m, card.buttons.front()))
            continue;
        // A folder card's button, in the font of the layout's card buttons (placed by panel_fit).
        auto* made = new QPushButton(card.button_text, host.card_area());
        made->setObjectName(card.buttons.front().object_name);
        made->setFont(m->push_button_weibo_info->font());
        made->show();
    }
}

}  // namespace card_table
