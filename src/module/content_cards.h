#pragma once
// The card area: the switch between the cards of the card table (module/card_table) and the handlers
// of the four cards' buttons; the panel as the cards' host.
#include <QSize>
#include <QString>

#include "cards/card.h"
#include "get_info/get_content_api_info.h"

class MyPyQtForm;
class QPushButton;
class QUrl;
class QWidget;

namespace content_cards {

// A click's fetches run alongside the event loop, and all of one click together end within
// click_budget_ms, whatever the services do; each reader's time limits add up to no more:
// - the news picture may ask two sources: 2 s to connect and 5 s in all, each;
// - a picture button asks for the picture's address (2 s to connect, 3 s in all), then for the picture
//   (2 s, 7 s);
// - a reading text: 3 s to connect, 10 s in all.
constexpr long click_budget_ms = 10000;

// The panel as the cards see it (made on first use, a child of the panel), and the panel behind it.
cards::CardHost& host(MyPyQtForm* main_object);
MyPyQtForm* panel_of(cards::CardHost& host);

// Every card button returns at once; its answer is shown when it comes. While it is awaited the button
// shows the wait cursor and a second click on it starts nothing.
void show_change(MyPyQtForm* main_object);
void push_button_weibo_click(MyPyQtForm* main_object);
void push_button_looking_click(MyPyQtForm* main_object);
void push_button_reading_click(MyPyQtForm* main_object);
void click_textbrowser(MyPyQtForm* main_object, const QUrl& url);
void push_button_60s_click(MyPyQtForm* main_object);

// The news picture is shown 362 pixels wide; its label may grow no higher than the picture scaled to
// that width. Throws std::runtime_error for a picture of width 0 (bytes that are not a picture).
constexpr int news_width = 362;
int news_max_height(const QSize& picture);

enum class PictureButton { fish, everyday };
void picture_button_click(MyPyQtForm* main_object, PictureButton button);

// The viewer title of a picture button.
QString picture_title(PictureButton button);

using ReadingButton = get_content_api_info::ReadingButton;
void reading_button_click(MyPyQtForm* main_object, ReadingButton button);
QPushButton* reading_push_button(MyPyQtForm* main_object, ReadingButton button);

// Whether a click on this card button waits for its request.
bool request_in_flight(const QWidget* button);

}  // namespace content_cards
