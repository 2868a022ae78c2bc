#pragma once
class MyPyQtForm;
// Connects the clicked signals of the panel's seventeen buttons, the date block's click and the
// drinking card's right-click menu (撤销一杯, 清零), once, at start-up.
void click_connect(MyPyQtForm* main_object);
