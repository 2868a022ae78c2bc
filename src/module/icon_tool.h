#pragma once
class MyPyQtForm;
// Reads img/icon/icon.ico (or, without a usable file, the copy built into the program) into sys_icon
// and makes it the window icon.
void set_icon(MyPyQtForm* main_object);
// Builds the tray menu (喝水提醒 a checkable entry) and the tray icon, and shows the icon.
void set_tray_icon(MyPyQtForm* main_object);
