#include "platform/service_settings.h"

#include <QtGlobal>

namespace service_settings {
namespace {

enum Index {
    weather_page,
    content_api,
    hot_search,
    calendar_image_api,
    news_image_fallback,
    daily_image_api,
    daily_image_file,
    sub,
    subp,
};

// The order of this table is the order of Index.
const std::vector<Setting> table = {
    {"weather_page_base", "VANTOR_WEATHER_PAGE_BASE", "http://www.weather.com.cn", false},
    {"content_api_base", "VANTOR_CONTENT_API_BASE", "", false},
    {"hot_search_base", "VANTOR_HOT_SEARCH_BASE", "https://s.weibo.com", false},
    {"calendar_image_api_base", "VANTOR_CALENDAR_IMAGE_API_BASE", "", false},
    {"news_image_fallback_base", "VANTOR_NEWS_IMAGE_FALLBACK_BASE", "", false},
    {"daily_image_api_base", "VANTOR_DAILY_IMAGE_API_BASE", "https://cn.bing.com", false},
    {"daily_image_file_base", "VANTOR_DAILY_IMAGE_FILE_BASE", "https://cn.bing.com", false},
    {"hot_search_sub", "VANTOR_HOT_SEARCH_SUB", "", true},
    {"hot_search_subp", "VANTOR_HOT_SEARCH_SUBP", "", true},
};

QString at(Index index) { return value(table.at(index)); }

}  // namespace

const std::vector<Setting>& all() { return table; }

QString value(const Setting& setting)
{
    if (qEnvironmentVariableIsSet(setting.env_var))
        return qEnvironmentVariable(setting.env_var);
    return QString::fromUtf8(setting.default_value);
}

QString weather_page_base() { return at(weather_page); }
QString content_api_base() { return at(content_api); }
QString hot_search_base() { return at(hot_search); }
QString calendar_image_api_base() { return at(calendar_image_api); }
QString news_image_fallback_base() { return at(news_image_fallback); }
QString daily_image_api_base() { return at(daily_image_api); }
QString daily_image_file_base() { return at(daily_image_file); }
QString hot_search_sub() { return at(sub); }
QString hot_search_subp() { return at(subp); }

}  // namespace service_settings
