#pragma once
// The yearly holiday files (holiday_year_base): <holiday_year_base>/<year>.json, one year's arrangement in
// the public format that calendar/year_file reads. Throws Failure (service_settings::NotSet when the
// address is not set); touches no widget.
#include <QByteArray>

#include "calendar/year_file.h"
#include "platform/http_client.h"

namespace get_holiday_year_info {

// A file may take 2 s to connect and 5 s in all; it is fetched in the background once a day, so a slow
// service costs a day's update and nothing else. A body larger than a year file may be is refused
// before it is read whole.
constexpr long connect_timeout_ms = 2000;
constexpr long total_timeout_ms = 5000;
constexpr qint64 max_body_bytes = year_file::max_bytes;

// The request for one year's file.
http_client::Request year_request(int year);
// The year's file in an answer: HTTP status 2xx and a body that year_file::parse accepts for the year.
// Like the parse's, the message names no year: the caller says which year it asked for.
year_file::YearFile year_file_of(const http_client::Response& response, int year);

}  // namespace get_holiday_year_info
