#pragma once
// The free content API (content_api_base): the seven-day holiday list, the day's news picture and the
// nine short reading texts. Each function builds a request or reads an answer already fetched, and
// throws Failure (service_settings::NotSet when the address is not set); none touches a widget.
#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "platform/http_client.h"

namespace get_content_api_info {

// ---- Holiday list ----

// Time limits of the holiday request: it is made at start-up and every fifth minute, and the panel
// waits for it, so a slow service costs a missed refresh and not a frozen panel.
constexpr long holiday_connect_timeout_ms = 2000;
constexpr long holiday_total_timeout_ms = 4000;

// One day as the service names it: its kind (工作日, 调休日, a holiday's name ...) and its weekday written
// with 星期 (星期六). The first day's weekday is not read.
struct HolidayDay {
    QString kind;
    QString weekday;
};

// The request for the given days (yyyy-MM-dd), asked of the service in one request.
http_client::Request holiday_request(const QStringList& dates);
// The days read from its answer, one entry per day the service lists: HTTP status 2xx, a JSON body with a list "list"
// in "data", each entry with the text "info" (and "cnweekday" but for the first).
QList<HolidayDay> holiday_days_from_answer(const http_client::Response& response);

// ---- News picture ----

// The news picture may take 2 s to connect and 5 s in all: with the second source, one click waits
// 10 s at most. Pictures may be up to 16 MiB.
constexpr long news_connect_timeout_ms = 2000;
constexpr long news_total_timeout_ms = 5000;
constexpr qint64 picture_max_bytes = 16 * 1024 * 1024;

// The request for the day's news picture ("/api/dm-60s").
http_client::Request news_request();
// The picture in an answer of either source, checked and decoded.
QImage news_picture_of(const http_client::Response& response);

// ---- Reading texts ----

// A reading text may take 3 s to connect and 10 s in all.
constexpr long text_connect_timeout_ms = 3000;
constexpr long text_total_timeout_ms = 10000;

enum class ReadingButton { history, life, riddle, rainbow, morning, night, chicken_1, chicken_2, cheesy_love };

// One reading button: the path it asks, where its text is in the answer, and its box title.
struct ReadingRow {
    enum class Field { content_of_data, msg, history_list, riddle_list };
    ReadingButton button;
    const char* path;
    Field field;
    QString title;
};
const ReadingRow& reading_row(ReadingButton button);

// The request of a reading button; the history button asks for the given day.
http_client::Request reading_request(ReadingButton button, const QDate& today);
// The text a reading button shows for an answer (its JSON). Throws Failure when a field it needs is
// missing or malformed.
QString reading_text(ReadingButton button, const nlohmann::ordered_json& answer, const QDate& today);

// "On this day" lines, newest first: 【lsdate  距今N年】title, each ending with CR LF.
QString history_text(const nlohmann::ordered_json& list, int year);
// The riddle block: numbered questions, two empty lines, then the answers in the same numbering.
QString riddle_text(const nlohmann::ordered_json& list);

}  // namespace get_content_api_info
