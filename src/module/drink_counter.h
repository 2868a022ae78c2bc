#pragma once
// Today's cup count: loading it with the target and text mode, the add and reset buttons, and the
// store that the buttons and the minute tick share.
class MyPyQtForm;

namespace drink_counter {

// Reads the drinking setting (target, text mode) and today's count from the records file. A file
// that cannot be read is logged; what could be read is still taken.
void init_config(MyPyQtForm* main_object);
// The "＋" and "〇" buttons: change the count and store it at once. A failed store is logged and shown
// in an error box that says the change is kept and when it will be saved; the count stays in memory.
void add_cup(MyPyQtForm* main_object);
void reset_cups(MyPyQtForm* main_object);
// The ring's 撤销一杯: one cup less (never below 0), stored at once as the buttons store.
void remove_cup(MyPyQtForm* main_object);
// Stores main_object->schedule as today's record. When the count in memory belongs to an earlier day
// (schedule_date is not today: the computer slept over midnight, or the midnight tick was missed), the
// count starts today from 0 first, so yesterday's count never lands under today's date.
// Throws std::exception when the records file cannot be read or written (the minute tick logs it).
void store_today(MyPyQtForm* main_object);

}  // namespace drink_counter
