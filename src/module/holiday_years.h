#pragma once
// The yearly holiday files (config/holiday_year_files, get_info/get_holiday_year_info) in the running
// panel: the kept files go into its DayKinds at start-up, and this year's and the next year's files are
// downloaded once a day when holiday_year_base is set. Every request runs alongside the event loop;
// nothing waits for one.
class MyPyQtForm;

namespace holiday_years {

// Start-up: every kept file holidays/<year>.json into the panel's DayKinds (one that cannot be used is
// named in the log with the reason, and left where it is), then today's download (fetch).
void start(MyPyQtForm* main_object);

// Asks for this year's and the next year's files, when the address is set; a year whose request still
// waits is not asked again. Notes today as the day the files were asked for, also when the address is
// empty (nothing is requested or logged then). An answer the file check accepts is kept and given to
// DayKinds, with an info line; anything else (no answer, a status other than 2xx, a file refused) is one
// error line naming the year and why, and the kept file and DayKinds stay as they were.
void fetch(MyPyQtForm* main_object);

// The address may have changed: requests still waiting (for the former one) are dropped, and both years
// are asked for anew.
void fetch_again(MyPyQtForm* main_object);

}  // namespace holiday_years
