#include "get_info/get_daily_image_info.h"

#include <QUrl>

#include "config/service_settings.h"
#include "get_info/get_calendar_image_info.h"
#include "platform/failure.h"
#include "platform/json_value.h"

namespace get_daily_image_info {

http_client::Request answer_request()
{
    http_client::Request request;
    request.url =
        service_settings::required(service_settings::Id::daily_image_api) + QStringLiteral("/HPImageArchive.aspx");
    request.query = {{QStringLiteral("format"), QStringLiteral("js")},
                     {QStringLiteral("idx"), QStringLiteral("0")},
                     {QStringLiteral("n"), QStringLiteral("1")}};
    request.connect_timeout_ms = get_calendar_image_info::connect_timeout_ms;
    request.total_timeout_ms = get_calendar_image_info::answer_timeout_ms;
    return request;
}

QString picture_url(const nlohmann::ordered_json& answer)
{
    QString path;
    try {
        path = json_value::text_of(answer.at("images").at(0).at("url"));
    } catch (const nlohmann::json::exception& e) {
        throw Failure(std::string(e.what()));
    }
    const QString url = service_settings::required(service_settings::Id::daily_image_file) + path;
    if (!http_client::is_web_address(QUrl(url, QUrl::StrictMode)))
        throw Failure(QStringLiteral("not an http or https address: %1").arg(url));
    return url;
}

}  // namespace get_daily_image_info
