#pragma once
// The seven-day holiday and work-day list of the content API, as the text of daily_schedule_label.
#include <QString>

// The local date n days after today (before today when n is negative), as yyyy-MM-dd.
QString get_day_of_day(int n = 0);

// Asks the content API about today and the next six days and builds one line per day:
//   今天:   <info>
//   周六:   调休日(工作日)
// Throws std::runtime_error on every failure (no base address, transport, HTTP status, not JSON, a
// member missing or of the wrong kind).
QString holiday_data_list();
