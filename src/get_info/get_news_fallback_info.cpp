/*
 * Forms the request for the fallback news picture from the configured site address plus a fixed
 * path, with the time limits and size cap that get_content_api_info defines; sending it is the
 * caller's part.
 */
#include "get_info/get_news_fallback_info.h"

#include "config/service_settings.h"
#include "get_info/get_content_api_info.h"

namespace get_news_fallback_info {

http_client::Request news_request()
{
    http_client::Request request;
    request.url =
        service_settings::required(service_settings::Id::news_image_fallback) + QStringLiteral("/php/tp/60.jpg");
    request.connect_timeout_ms = get_content_api_info::news_connect_timeout_ms;
    request.total_timeout_ms = get_content_api_info::news_total_timeout_ms;
    request.max_body_bytes = get_content_api_info::picture_max_bytes;
    return request;
}

}  // namespace get_news_fallback_info
