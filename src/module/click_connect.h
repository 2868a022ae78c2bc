#pragma once
class MyPyQtForm;
// Connects the clicked signals of the panel's seventeen buttons, once, at start-up.
void click_connect(MyPyQtForm* main_object);
