#pragma once
// The panel's side of the drinking reminder (drink_reminder/): made at the end of start-up with the
// panel's DrinkCount (module/panel_drink_count), told of each minute, and switched by the tray entry
// 喝水提醒 and the settings window. The reminder hears of cups, and counts the one its notice asks for,
// through the DrinkCount alone.
class MyPyQtForm;

namespace drink_reminders {

// Makes panel->drink_reminder and starts it with config/drink_reminder.json.
void start(MyPyQtForm* main_object);
// The minute tick, after today's count was stored.
void minute_passed(MyPyQtForm* main_object);
// The tray entry.
void switch_on(MyPyQtForm* main_object, bool on);
// The drinking settings window stored its settings, the reminder's among them.
void setting_saved(MyPyQtForm* main_object);

}  // namespace drink_reminders
