#pragma once
// The card area: the switch between the four cards and the handlers of every card button.
#include <QDate>
#include <QSize>
#include <QString>
#include <nlohmann/json.hpp>

#include "platform/http_client.h"

class MyPyQtForm;
class QUrl;

namespace content_cards {

// Time limits of the card fetches. The panel waits for a click's fetches, so all of one click together
// take at most click_budget_ms, whatever the services do:
// - the news picture may ask two sources: 2 s to connect and 5 s in all, each;
// - a picture button asks for the picture's address (2 s to connect, 3 s in all), then for the picture
//   (2 s, 7 s);
// - a reading text: 3 s to connect, 10 s in all.
// Pictures may be up to 16 MiB.
constexpr long click_budget_ms = 10000;
constexpr long news_connect_timeout_ms = 2000;
constexpr long news_total_timeout_ms = 5000;
constexpr long picture_connect_timeout_ms = 2000;
constexpr long picture_answer_timeout_ms = 3000;
constexpr long picture_total_timeout_ms = 7000;
constexpr long text_connect_timeout_ms = 3000;
constexpr long text_total_timeout_ms = 10000;
constexpr qint64 picture_max_bytes = 16 * 1024 * 1024;

void show_change(MyPyQtForm* main_object);
void push_button_weibo_click(MyPyQtForm* main_object);
void push_button_looking_click(MyPyQtForm* main_object);
void push_button_reading_click(MyPyQtForm* main_object);
void click_textbrowser(MyPyQtForm* main_object, const QUrl& url);
void push_button_60s_click(MyPyQtForm* main_object);

// The news picture is shown 362 pixels wide; its label may grow no higher than the picture scaled to
// that width. Throws std::runtime_error for a picture of width 0 (bytes that are not a picture).
constexpr int news_width = 362;
int news_max_height(const QSize& picture);

enum class PictureButton { fish, everyday };
void picture_button_click(MyPyQtForm* main_object, PictureButton button);

// The viewer title of a picture button.
QString picture_title(PictureButton button);
// The first request of a picture button: the JSON answer that names the picture.
http_client::Request picture_answer_request(PictureButton button);
// The picture's address read from that answer. Throws when the field is missing, is not a text, or
// does not name an http or https address (and service_settings::NotSet when the file site's address
// is not set).
QString picture_url_from_answer(PictureButton button, const nlohmann::ordered_json& answer);

enum class ReadingButton { history, life, riddle, rainbow, morning, night, chicken_1, chicken_2, cheesy_love };
void reading_button_click(MyPyQtForm* main_object, ReadingButton button);

// One Reading button: the content API path it asks, where its text is in the answer, and its box title.
struct ReadingRow {
    enum class Field { content_of_data, msg, history_list, riddle_list };
    ReadingButton button;
    const char* path;
    Field field;
    QString title;
};
const ReadingRow& reading_row(ReadingButton button);
QString reading_error_log(ReadingButton button);  // with {} for the failure's message
QString reading_error_text(ReadingButton button);

// The request of a Reading button; the history button asks for the given day.
http_client::Request reading_request(ReadingButton button, const QDate& today);
// The text a Reading button shows for an answer. Throws when a field it needs is missing or malformed.
QString reading_text(ReadingButton button, const nlohmann::ordered_json& answer, const QDate& today);

// "On this day" lines, newest first: 【lsdate  距今N年】title, each ending with CR LF.
QString history_text(const nlohmann::ordered_json& list, int year);
// The riddle block: numbered questions, two empty lines, then the answers in the same numbering.
QString riddle_text(const nlohmann::ordered_json& list);

}  // namespace content_cards
