#include "get_info/get_holiday_year_info.h"

#include "config/service_settings.h"
#include "platform/failure.h"

namespace get_holiday_year_info {

http_client::Request year_request(int year)
{
    http_client::Request request;
    request.url = service_settings::required(service_settings::Id::holiday_year) + QStringLiteral("/%1.json").arg(year);
    request.connect_timeout_ms = connect_timeout_ms;
    request.total_timeout_ms = total_timeout_ms;
    request.max_body_bytes = max_body_bytes;
    return request;
}

year_file::YearFile year_file_of(const http_client::Response& response, int year)
{
    if (response.status < 200 || response.status > 299)
        throw Failure(QStringLiteral("服务答复 HTTP 状态 %1").arg(response.status));
    return year_file::parse(response.body, year);
}

}  // namespace get_holiday_year_info
