#pragma once
// The slacker calendar (calendar_image_api_base): a JSON answer that names the day's picture by its
// full address, then the picture itself. Throws Failure (service_settings::NotSet when the address is
// not set); touches no widget.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include "platform/http_client.h"

namespace get_calendar_image_info {

// The answer may take 2 s to connect and 3 s in all, the picture 2 s and 7 s: one click waits 10 s at
// most. Pictures may be up to 16 MiB.
constexpr long connect_timeout_ms = 2000;
constexpr long answer_timeout_ms = 3000;
constexpr long picture_timeout_ms = 7000;
constexpr qint64 picture_max_bytes = 16 * 1024 * 1024;

// The request for the answer: "/moyuribao/apis.php?type=json".
http_client::Request answer_request();
// The picture's address in the answer: the text "data", an http or https address.
QString picture_url(const nlohmann::ordered_json& answer);
// The request for a picture at an address.
http_client::Request picture_request(const QString& url);
// A picture's bytes in an answer, checked to be a picture of a size that can be opened.
QByteArray picture_of(const http_client::Response& response);

}  // namespace get_calendar_image_info
