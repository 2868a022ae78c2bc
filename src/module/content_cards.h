#pragma once
// The card area: the switch between the four cards and the handlers of every card button.
#include <QString>

class MyPyQtForm;
class QUrl;

namespace content_cards {

void show_change(MyPyQtForm* main_object);
void push_button_weibo_click(MyPyQtForm* main_object);
void push_button_looking_click(MyPyQtForm* main_object);
void push_button_reading_click(MyPyQtForm* main_object);
void click_textbrowser(MyPyQtForm* main_object, const QUrl& url);
void push_button_60s_click(MyPyQtForm* main_object);

enum class PictureButton { fish, everyday };
void picture_button_click(MyPyQtForm* main_object, PictureButton button);

enum class ReadingButton { history, life, riddle, rainbow, morning, night, chicken_1, chicken_2, cheesy_love };
void reading_button_click(MyPyQtForm* main_object, ReadingButton button);

}  // namespace content_cards
