#pragma once
// The daily picture archive: a JSON answer (daily_image_api_base) that names the day's picture by its
// path on the file site (daily_image_file_base), then the picture itself. Throws Failure
// (service_settings::NotSet when an address is not set); touches no widget.
#include <QString>
#include <nlohmann/json.hpp>

#include "platform/http_client.h"

namespace get_daily_image_info {

// The request for the answer: "/HPImageArchive.aspx?format=js&idx=0&n=1", with the calendar's limits.
http_client::Request answer_request();
// The picture's address: the file site's base followed directly by "url" of the first of "images". The
// picture itself is asked and checked as the calendar's is (get_calendar_image_info::picture_request and
// picture_of).
QString picture_url(const nlohmann::ordered_json& answer);

}  // namespace get_daily_image_info
