#pragma once
// The second source of the day's news picture (news_image_fallback_base), asked when the content API
// does not give it. Throws Failure (service_settings::NotSet when the address is not set).
#include "platform/http_client.h"

namespace get_news_fallback_info {

// The request for the news picture ("/php/tp/60.jpg"), with the same time limits as the first source;
// get_content_api_info::news_picture_of reads its answer.
http_client::Request news_request();

}  // namespace get_news_fallback_info
