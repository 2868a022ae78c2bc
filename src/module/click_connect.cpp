#include "module/click_connect.h"

#include "my_pyqt_form.h"

void click_connect(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    const struct {
        QPushButton* button;
        void (MyPyQtForm::*slot)();
    } wiring[] = {
        {m->push_button_60s_news, &MyPyQtForm::push_button_60s_click},
        {m->push_button_weibo_info, &MyPyQtForm::push_button_weibo_click},
        {m->push_button_looking, &MyPyQtForm::push_button_looking_click},
        {m->push_button_reading, &MyPyQtForm::push_button_reading_click},
        {m->push_button_looking_fish, &MyPyQtForm::push_button_looking_fish_click},
        {m->push_button_looking_everyday, &MyPyQtForm::push_button_looking_everyday_click},
        {m->push_button_reading_history, &MyPyQtForm::push_button_reading_history_click},
        {m->push_button_reading_life, &MyPyQtForm::push_button_reading_life_click},
        {m->push_button_reading_riddle, &MyPyQtForm::push_button_reading_riddle_click},
        {m->push_button_reading_rainbow, &MyPyQtForm::push_button_reading_rainbow_click},
        {m->push_button_reading_morning, &MyPyQtForm::push_button_reading_morning_click},
        {m->push_button_reading_night, &MyPyQtForm::push_button_reading_night_click},
        {m->push_button_reading_chicken_1, &MyPyQtForm::push_button_reading_chicken_1_click},
        {m->push_button_reading_chicken_2, &MyPyQtForm::push_button_reading_chicken_2_click},
        {m->push_button_reading_cheesy_love, &MyPyQtForm::push_button_reading_cheesy_love_click},
        {m->label_add, &MyPyQtForm::push_button_add_click},
        {m->push_button_restart, &MyPyQtForm::push_button_clear_click},
    };
    for (const auto& w : wiring)
        QObject::connect(w.button, &QPushButton::clicked, m, w.slot);
}
