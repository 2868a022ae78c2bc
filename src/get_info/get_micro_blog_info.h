#pragma once
// The microblog service's real-time hot-search page: the fetch with its visitor cookies, the cut of the
// ranking table out of the page, and the restyling that makes the table readable in a rich-text browser.
#include <QString>
#include <QtGlobal>
#include <functional>

#include "platform/http_client.h"

namespace get_micro_blog_info {

// Time limits of the page fetch: 3 s to connect, 3 s for each wait on data, and a cap of 10 s on the
// whole exchange so that a page trickling in a byte every few seconds cannot hold the panel either.
constexpr long connect_timeout_ms = 3000;
constexpr long low_speed_time_s = 3;
constexpr long total_timeout_ms = 10000;

// Body of the substitute result returned when the fetch fails; a page holding it counts as refused.
constexpr char forbidden_text[] = "403 Forbidden";
// The card text shown for a refused or unreachable page.
QString failed_card_text();

// The cookie header of the page request: SUB, SUBP, SINAGLOBAL, _s_tentry, Apache and ULV, joined by
// "; ". now_ms is the current time in milliseconds since the epoch; uniform yields fractions in [0, 1)
// and is drawn six times, in cookie order.
QString build_cookie(const QString& sub, const QString& subp, qint64 now_ms, const std::function<double()>& uniform);

// The request for the hot-search page at page_url, with fresh visitor cookies.
http_client::Request page_request(const QString& page_url);
// The page for the outcome of its request (page_request): the response, of any HTTP status, or, when the
// request failed, a substitute whose body is "403 Forbidden", the failure printed as "Error:<message>" to
// standard output and put into *failure when given. Never throws.
http_client::Response get_base_info(const http_client::Result& page, QString* failure = nullptr);
// The address of the real-time hot-search page on the hot_search_base site; throws
// service_settings::NotSet when that address is empty.
QString hot_search_page_url();

// Whether the site refused the request: HTTP 403, or a body that is nothing but "403 Forbidden" (the
// substitute of a failed request). A page that merely mentions the words, in a trending title say, is
// not refused.
bool is_refused(const http_client::Response& response);

// The first table element of an HTML page without its pictures (img, picture, source, svg, video, frames,
// and background attributes), serialised as HTML in UTF-8 without added formatting. Throws Failure when
// the page holds no table.
QString first_table_html(const QString& page);

// Restyles the serialised table for the text browser. Pure.
QString change_css(const QString& html_content);

// The card shows at most this many rows of the table (the live page has about 50): one layout and paint
// of the card stays within a frame, whatever the page holds.
constexpr int max_card_rows = 100;
// The restyled table cut after its first max_rows rows of data (the rows after its head, the spacer row
// not counted), with a last row saying how many were left out ("另有N条未显示"), followed by the spacer
// row and the end of the table; a table of no more rows is returned as it is.
QString capped_rows(const QString& restyled, int max_rows = max_card_rows);

// The card text for a fetched page body: "获取微博失败" for a body that is nothing but "403 Forbidden",
// otherwise the restyled first table, capped to max_card_rows rows. Throws Failure when the page holds
// no table.
QString card_text_from_page(const QString& body);

}  // namespace get_micro_blog_info
