#pragma once
// The panel's side of the drinking reminder (drink_reminder/): made at the end of start-up with what it
// needs of the panel, told of each minute and each cup, and switched by the tray entry 喝水提醒 and the
// settings window. A cup that the reminder's notice asks for is counted by the ＋ button's own slot.
class MyPyQtForm;

namespace drink_reminders {

// Makes panel->drink_reminder and starts it with config/drink_reminder.json.
void start(MyPyQtForm* main_object);
// The minute tick, after today's count was stored.
void minute_passed(MyPyQtForm* main_object);
// A cup was added (＋, or 喝了一杯 on a notice).
void cup_counted(MyPyQtForm* main_object);
// The tray entry.
void switch_on(MyPyQtForm* main_object, bool on);
// The drinking settings window stored its settings, the reminder's among them.
void setting_saved(MyPyQtForm* main_object);

}  // namespace drink_reminders
