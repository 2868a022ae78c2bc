#pragma once
// The cup count of the panel: one count per date. The count in memory (`schedule`) always belongs to
// one date (`schedule_date`); a change of the date, forward or back (midnight, a sleep over midnight, a
// clock set back or forward), first loads the count stored for the new date. A date's record is
// raised only by ＋ and lowered only by 〇 on that date, and a store writes only the date its count
// belongs to: no day's record is ever written from another day's count.
//
// Every change of the count goes through add_cup, reset_cups or a function beside them that changes
// today's count and stores it at once (an undo, a reminder's cup): the same path as ＋.
#include <QDate>

#include "config/drinking_config.h"

class MyPyQtForm;

namespace drink_counter {

// The most cups one day counts; ＋ at this count changes nothing (records hold 0..max_cups).
constexpr int max_cups = drinking_config_max_count;

// Reads the drinking setting (target, text mode) and today's count from the records file. A file
// that cannot be read is logged; what could be read is still taken. A count of today that is not
// stored yet (a store that failed) is kept.
void init_config(MyPyQtForm* main_object);
// The "＋" and "〇" buttons: change today's count and store it at once. A failed store is logged and
// shown in an error box that says the change is kept and when it will be saved; the count stays in
// memory.
void add_cup(MyPyQtForm* main_object);
void reset_cups(MyPyQtForm* main_object);
// The ring's 撤销一杯: one cup less (never below 0), stored at once as the buttons store.
void remove_cup(MyPyQtForm* main_object);
// 〇 and the ring's 清零 can be taken back: the count a reset wiped comes back (with the cups counted
// since), stored at once, through the ring's 撤销清零 or the 撤销 shown beside the ring for a few seconds
// after the reset. Only on the day of the reset, and once.
bool can_undo_reset(MyPyQtForm* main_object);
void undo_reset(MyPyQtForm* main_object);
// How long the 撤销 beside the ring stays after a reset.
constexpr int undo_shown_ms = 8000;
// The minute tick's store: today's count under today's date (a new day first loads its own count).
// Throws std::exception when the records file cannot be read or written (the minute tick logs it).
void store_today(MyPyQtForm* main_object);
// Makes `day` the date of the count in memory: a count of the previous date that is not stored yet is
// stored under that date first, then the count stored for `day` is loaded (0 when there is none).
// Nothing changes when the count is `day`'s already.
void enter_day(MyPyQtForm* main_object, const QDate& day);

}  // namespace drink_counter
