#pragma once
// The panel's side of the user's own dates and of the month view's two tools: the list read at start-up
// into the panel's PersonalDateBook, the 纪念日 window (whose changes are stored in
// config/personal_dates.json), 导入放假通知 and 导出日历.
#include <QDate>

class MyPyQtForm;

namespace personal_dates_panel {

// Reads config/personal_dates.json into the panel's book and starts their reminders.
void start(MyPyQtForm* main_object);
// A minute has begun: their reminders that are due go out.
void minute_passed(MyPyQtForm* main_object);
// The 纪念日 window; with a valid day, its form starts a new date on that day.
void open_window(MyPyQtForm* main_object, const QDate& day = QDate());
// 导入放假通知: a written year file is used at once.
void open_import(MyPyQtForm* main_object);
// 导出日历: a span of years, then where to write the file.
void export_calendar(MyPyQtForm* main_object);

}  // namespace personal_dates_panel
