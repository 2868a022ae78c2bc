#pragma once
// The seven-day holiday and work-day list, as the text of daily_schedule_label: from the content API, or
// from the compiled-in table of official arrangements when the API is not set or does not answer.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "calendar/day_kinds.h"
#include "get_info/get_content_api_info.h"

// The local date n days after today (before today when n is negative), as yyyy-MM-dd.
QString get_day_of_day(int n = 0);

// One day of the list: its kind in the service's words (工作日, 调休日, a holiday's name, ...) and its
// weekday written with 星期 (星期六).
using HolidayDay = get_content_api_info::HolidayDay;

// One line per day, in order, joined by line feeds (none at the end):
//   今天:   <kind>                   the first day, its kind unchanged and its weekday unused
//   周六:   调休日(工作日)            every later day: 星期 -> 周, and 调休日 marked as a working day
QString holiday_list_text(const QList<HolidayDay>& days);

// The request that asks the content API about today and the next six days; throws
// service_settings::NotSet when the API's address is not set.
http_client::Request holiday_list_request();
// The list built from the outcome of that request. Throws Failure on every failure (transport, HTTP
// status, not JSON, a member missing or of the wrong kind).
QString holiday_data_list(const http_client::Result& answer);

// The list for today and the next six days from the program's own sources (DayKinds: year files, the
// compiled-in table, the law's days off). For each year of the seven days whose arrangement the program
// does not have, a note the user reads ("2027年调休安排未收录"), in the order of the years.
struct HolidayTableList {
    QString text;
    QStringList notes;
};
HolidayTableList holiday_table_list(const DayKinds& kinds, const QDate& today);

// The days of the list, from today on.
constexpr int days_listed = 7;
// The card is narrow: what a day is ("工作日", "春节", "调休日") is cut to one short line.
constexpr int max_kind_chars = 10;
