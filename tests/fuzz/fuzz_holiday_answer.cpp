// The content API's answer about the next seven days, as holiday_data_list receives it: the first byte
// picks the charset the answer declares, the rest is the body. Whatever the body, the list is made or a
// Failure says why not.
#include "fuzz_support.h"
#include "get_info/get_content_api_info.h"
#include "platform/failure.h"
#include "util/count_down_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const QByteArray content_types[] = {"application/json", "application/json; charset=utf-8",
                                               "text/plain; charset=gbk"};
    http_client::Response answer;
    answer.status = 200;
    answer.content_type = content_types[data[0] % 3];
    answer.body = fuzz::bytes_of(data + 1, size - 1);
    try {
        const QString text = holiday_data_list(http_client::Result::of(answer));
        if (!text.isEmpty() && !text.startsWith(QStringLiteral("今天:   ")))
            fuzz::fail(QStringLiteral("the list does not begin with today: %1").arg(text.left(100)));
    } catch (const Failure&) {
    }
    return 0;
}
