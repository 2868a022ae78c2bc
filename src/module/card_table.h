#pragma once
// The card table: every content card of the panel as one row (cards/card.h), the four of the layout
// (微博热搜, 60秒读世界, Looking, Reading) first, then the folder cards of src/cards/. The modules that
// deal with every card (the card switch, the buttons' wiring and hints, the card area's places, the
// looks) walk it.
#include <vector>

#include "cards/card.h"

class MyPyQtForm;
class QPushButton;
class QWidget;

namespace card_table {

const std::vector<cards::Card>& all();

// The card's widget in the card area (made on first ask, for a folder card).
QWidget* widget(MyPyQtForm* main_object, const cards::Card& card);
// A button of a card: the layout's, or the one made for a folder card; null when there is none.
QPushButton* button(MyPyQtForm* main_object, const cards::CardButton& button);
// Start-up: every card made and hidden, the folder cards' buttons made.
void make_all(MyPyQtForm* main_object);

}  // namespace card_table
