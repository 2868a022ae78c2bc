#include "get_info/get_calendar_image_info.h"

#include <QUrl>

#include "config/service_settings.h"
#include "platform/failure.h"
#include "platform/json_value.h"
#include "platform/picture.h"

namespace get_calendar_image_info {

http_client::Request answer_request()
{
    http_client::Request request;
    request.url =
        service_settings::required(service_settings::Id::calendar_image_api) + QStringLiteral("/moyuribao/apis.php");
    request.query = {{QStringLiteral("type"), QStringLiteral("json")}};
    request.connect_timeout_ms = connect_timeout_ms;
    request.total_timeout_ms = answer_timeout_ms;
    return request;
}

QString picture_url(const nlohmann::ordered_json& answer)
{
    QString url;
    try {
        url = json_value::text_of(answer.at("data"));
    } catch (const nlohmann::json::exception& e) {
        throw Failure(std::string(e.what()));
    }
    // The answer names the address; only web addresses are fetched.
    if (!http_client::is_web_address(QUrl(url, QUrl::StrictMode)))
        throw Failure(QStringLiteral("not an http or https address: %1").arg(url));
    return url;
}

http_client::Request picture_request(const QString& url)
{
    http_client::Request request;
    request.url = url;
    request.connect_timeout_ms = connect_timeout_ms;
    request.total_timeout_ms = picture_timeout_ms;
    request.max_body_bytes = picture_max_bytes;
    return request;
}

QByteArray picture_of(const http_client::Response& response)
{
    // An empty answer, a page instead of a picture or a picture too large to open is told here,
    // before any viewer opens.
    picture::checked_size(response.body);
    return response.body;
}

}  // namespace get_calendar_image_info
