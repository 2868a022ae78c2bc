#include "module/service_check.h"

#include <QDate>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <exception>
#include <memory>
#include <utility>

#include "get_info/get_calendar_image_info.h"
#include "get_info/get_content_api_info.h"
#include "get_info/get_daily_image_info.h"
#include "get_info/get_holiday_year_info.h"
#include "get_info/get_micro_blog_info.h"
#include "get_info/get_news_fallback_info.h"
#include "get_info/get_weather_info.h"
#include "module/card_table.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/http_client.h"
#include "util/worker_answer.h"

namespace service_check {
namespace {

using service_settings::Id;
using Request = http_client::Request;
using Answer = http_client::Result;

Result works(const QString& what) { return {true, QStringLiteral("可用: %1").arg(what), QString()}; }

Result failed_with(const std::exception& e)
{
    const QString message = QString::fromUtf8(e.what());
    return {false, QStringLiteral("不可用: %1").arg(in_words(message)), message};
}

// A status other than 2xx is the service's own refusal.
void require_success(const http_client::Response& response)
{
    if (response.status < 200 || response.status > 299)
        throw Failure(QStringLiteral("HTTP status %1").arg(response.status));
}

// One check under way: the window it reports to, the typed values and whom to tell.
struct Check {
    QObject* window;
    QHash<QString, QString> values;
    std::function<void(const Result&)> done;
};
using CheckPtr = std::shared_ptr<const Check>;

// Tells a result from the event loop, as every result is told, unless the window is gone by then.
void tell_later(const CheckPtr& check, const Result& result)
{
    QMetaObject::invokeMethod(
        check->window, [check, result] { check->done(result); }, Qt::QueuedConnection);
}

// Sends the request that build() makes, the typed values standing in while it is built, and hands what
// read() makes of its outcome to then() on the window's thread. read() runs on a worker thread, the typed
// values standing in there too. A failure to build the request, or one that read() throws, is the check's
// result. The request and the reading belong to the window: once it is gone, nothing is told.
template <typename Read, typename Then>
void ask(const CheckPtr& check, const std::function<Request()>& build, Read read, Then then)
{
    using Value = decltype(read(std::declval<const Answer&>()));
    Request request;
    try {
        const service_settings::TrialValues trial(check->values);
        request = build();
    } catch (const std::exception& e) {
        tell_later(check, failed_with(e));
        return;
    }
    http_client::start(request, check->window, [check, read, then](const Answer& answer) {
        worker_answer::prepare_outcome(
            check->window,
            [values = check->values, answer, read] {
                const service_settings::TrialValues trial(values);
                return read(answer);
            },
            [check, then](const worker_answer::Outcome<Value>& outcome) {
                try {
                    outcome.get();
                } catch (const std::exception& e) {
                    check->done(failed_with(e));
                    return;
                }
                then(outcome.value);
            });
    });
}

// A check of one request, whose reading gives the result.
template <typename Read>
void ask(const CheckPtr& check, const std::function<Request()>& build, Read read)
{
    ask(check, build, read, [check](const Result& result) { check->done(result); });
}

// Starts the check of the setting: its request, built and read by the reader that the panel uses for it.
void start(const CheckPtr& check, Id id, qint64 county_code)
{
    // A setting that a folder card brings is checked as the card says.
    for (const cards::Card& card : card_table::all())
        for (const cards::ServiceCheck& own : card.checks)
            if (own.setting == id) {
                ask(check, own.request, [read = own.read](const Answer& answer) {
                    require_success(answer.value());
                    return works(read(answer.value()));
                });
                return;
            }
    // Every other setting has its case here (test_card_table asks each for its check).
    switch (id) {
        case Id::weather_page: {
            const int hour = clock_source::now().time().hour();
            ask(
                check, [county_code] { return weather_page_request(weather_page_url(county_code)); },
                [hour](const Answer& page) {
                    const WeatherReading reading = read_weather(page, hour);
                    if (!reading.error.isEmpty())
                        throw Failure(reading.error);
                    return works(QStringLiteral("读到 %1 天的预报").arg(reading.days.size()));
                });
            return;
        }
        case Id::content_api: {
            QStringList dates;
            const QDate today = clock_source::now().date();
            for (int i = 0; i < 7; ++i)
                dates << today.addDays(i).toString(QStringLiteral("yyyy-MM-dd"));
            ask(
                check, [dates] { return get_content_api_info::holiday_request(dates); },
                [](const Answer& answer) {
                    const auto days = get_content_api_info::holiday_days_from_answer(answer.value());
                    return works(QStringLiteral("节假日接口答复了 %1 天").arg(days.size()));
                });
            return;
        }
        case Id::hot_search:
        case Id::sub:
        case Id::subp:
            ask(
                check, [] { return get_micro_blog_info::page_request(get_micro_blog_info::hot_search_page_url()); },
                [](const Answer& answer) {
                    const http_client::Response& page = answer.value();
                    if (get_micro_blog_info::is_refused(page))
                        throw Failure(QStringLiteral("refused: HTTP status %1").arg(page.status));
                    require_success(page);
                    get_micro_blog_info::first_table_html(page.text());
                    return works(QStringLiteral("读到热搜表格"));
                });
            return;
        case Id::calendar_image_api:
            ask(check, get_calendar_image_info::answer_request, [](const Answer& answer) {
                require_success(answer.value());
                get_calendar_image_info::picture_url(answer.value().json());
                return works(QStringLiteral("答复给出了今天的日历图片"));
            });
            return;
        case Id::news_image_fallback:
            ask(check, get_news_fallback_info::news_request, [](const Answer& answer) {
                require_success(answer.value());
                const QImage picture = get_content_api_info::news_picture_of(answer.value());
                return works(QStringLiteral("读到新闻图片 (%1 × %2)").arg(picture.width()).arg(picture.height()));
            });
            return;
        case Id::daily_image_api:
            ask(check, get_daily_image_info::answer_request, [](const Answer& answer) {
                require_success(answer.value());
                get_daily_image_info::picture_url(answer.value().json());
                return works(QStringLiteral("答复给出了今天的图片"));
            });
            return;
        case Id::daily_image_file:
            // The answer names the picture on the file site; the picture itself is the check.
            ask(
                check, get_daily_image_info::answer_request,
                [](const Answer& answer) { return get_daily_image_info::picture_url(answer.value().json()); },
                [check](const QString& url) {
                    ask(
                        check, [url] { return get_calendar_image_info::picture_request(url); },
                        [](const Answer& answer) {
                            require_success(answer.value());
                            const QByteArray picture = get_calendar_image_info::picture_of(answer.value());
                            return works(QStringLiteral("读到今天的图片 (%1 KB)").arg((picture.size() + 1023) / 1024));
                        });
                });
            return;
        case Id::holiday_year: {
            const int year = clock_source::now().date().year();
            ask(
                check, [year] { return get_holiday_year_info::year_request(year); },
                [year](const Answer& answer) -> Result {
                    require_success(answer.value());
                    // The file's refusal is told as it is: it names what to fix in the file.
                    try {
                        const year_file::YearFile file = year_file::parse(answer.value().body, year);
                        return works(QStringLiteral("%1 年的文件可以使用 (%2 天)").arg(year).arg(file.days.size()));
                    } catch (const Failure& e) {
                        return {false, QStringLiteral("不可用: %1 年的文件不能使用: %2").arg(year).arg(e.message()),
                                e.message()};
                    }
                });
            return;
        }
        default:
            break;
    }
    tell_later(check, failed_with(Failure("no check for this setting")));
}

}  // namespace

QString in_words(const QString& message)
{
    const struct {
        const char* needle;
        const char* words;
    } table[] = {
        {"未设置", "地址未设置"},
        {"timed out", "等待答复超时"},
        {"Could not resolve", "找不到这个主机名"},
        {"Connection refused", "连接被拒绝: 这个地址上没有服务"},
        {"Failed to connect", "连不上服务器"},
        {"Couldn't connect", "连不上服务器"},
        {"SSL", "安全连接失败 (证书无法验证)"},
        {"certificate", "安全连接失败 (证书无法验证)"},
        {"larger than", "答复太大"},
        {"refused: HTTP status", "站点拒绝了请求"},
        {"HTTP status", "服务答复了错误状态"},
        {"HTTP 状态", "服务答复了错误状态"},
        {"not valid JSON", "答复不是 JSON"},
        {"no table", "答复里没有热搜表格"},
        {"not a picture", "答复不是图片"},
        {"picture", "答复不是可以打开的图片"},
        {"page", "答复不是预报页面"},
    };
    for (const auto& row : table) {
        if (message.contains(QString::fromUtf8(row.needle), Qt::CaseInsensitive)) {
            QString words = QString::fromUtf8(row.words);
            // The status itself helps a person who runs the service.
            const QRegularExpression status(QStringLiteral("HTTP (?:status|状态) (\\d+)"));
            const QRegularExpressionMatch match = status.match(message);
            if (match.hasMatch())
                words += QStringLiteral(" (HTTP %1)").arg(match.captured(1));
            return words;
        }
    }
    return QStringLiteral("答复不是预期的格式");
}

void check(QObject* context, Id id, const QHash<QString, QString>& values, qint64 county_code,
           std::function<void(const Result&)> done)
{
    start(std::make_shared<const Check>(Check{context, values, std::move(done)}), id, county_code);
}

}  // namespace service_check
