#pragma once
// Where the panel's outside services live. Each setting has a compiled default and is overridden by an
// environment variable VANTOR_<NAME>; the value is read from the environment at every call.
//
// A base address is scheme and host (and an optional path prefix) without a trailing "/": the readers
// append paths that begin with "/", so a base that ends in "/" gives "//" in the request and is left as
// the user wrote it. A variable that is set but empty makes the setting empty; a fetch against an empty
// base fails with a clear error through the reader's own error path.
#include <QString>
#include <vector>

namespace service_settings {

struct Setting {
    const char* name;           // as in the documentation, e.g. "weather_page_base"
    const char* env_var;        // e.g. "VANTOR_WEATHER_PAGE_BASE"
    const char* default_value;  // "" where no public service is named
    bool secret;                // never logged or printed
};

// Every setting, in documentation order.
const std::vector<Setting>& all();
// The current value of one setting: its environment variable when set, its default otherwise.
QString value(const Setting& setting);

QString weather_page_base();
QString content_api_base();
QString hot_search_base();
QString calendar_image_api_base();
QString news_image_fallback_base();
QString daily_image_api_base();
QString daily_image_file_base();
// The two visitor tokens of the hot-search cookie.
QString hot_search_sub();
QString hot_search_subp();

}  // namespace service_settings
