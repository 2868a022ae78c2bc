// The answers of the nine Reading buttons: the first byte picks the button (and the charset the answer
// declares), the rest is the body, parsed as the panel parses it, with its bound on nesting. Whatever the
// body, the button's text is made or a Failure says why not, which the panel reports.
#include <QDate>

#include "fuzz_support.h"
#include "get_info/get_content_api_info.h"
#include "platform/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    using get_content_api_info::ReadingButton;
    static const ReadingButton buttons[] = {
        ReadingButton::history,   ReadingButton::life,      ReadingButton::riddle,
        ReadingButton::rainbow,   ReadingButton::morning,   ReadingButton::night,
        ReadingButton::chicken_1, ReadingButton::chicken_2, ReadingButton::cheesy_love};
    static const QByteArray content_types[] = {"application/json", "application/json; charset=utf-8",
                                               "text/html; charset=gbk"};
    const ReadingButton button = buttons[data[0] % 9];
    http_client::Response answer;
    answer.status = 200;
    answer.content_type = content_types[(data[0] / 9) % 3];
    answer.body = fuzz::bytes_of(data + 1, size - 1);
    try {
        get_content_api_info::reading_text(button, answer.json(), QDate(2024, 2, 4));
    } catch (const Failure&) {
    }
    return 0;
}
