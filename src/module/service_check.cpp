#include "module/service_check.h"

#include <QDate>
#include <QFutureWatcher>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "get_info/get_calendar_image_info.h"
#include "get_info/get_content_api_info.h"
#include "get_info/get_daily_image_info.h"
#include "get_info/get_holiday_year_info.h"
#include "get_info/get_micro_blog_info.h"
#include "get_info/get_news_fallback_info.h"
#include "get_info/get_weather_info.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/http_client.h"

namespace service_check {
namespace {

using service_settings::Id;

Result works(const QString& what) { return {true, QStringLiteral("可用: %1").arg(what), QString()}; }

// A status other than 2xx is the service's own refusal.
void require_success(const http_client::Response& response)
{
    if (response.status < 200 || response.status > 299)
        throw Failure(QStringLiteral("HTTP status %1").arg(response.status));
}

Result run(Id id, qint64 county_code)
{
    switch (id) {
        case Id::weather_page: {
            const WeatherReading reading =
                fetch_weather(weather_page_url(county_code), clock_source::now().time().hour());
            if (!reading.error.isEmpty())
                throw Failure(reading.error);
            return works(QStringLiteral("读到 %1 天的预报").arg(reading.days.size()));
        }
        case Id::content_api: {
            QStringList dates;
            const QDate today = clock_source::now().date();
            for (int i = 0; i < 7; ++i)
                dates << today.addDays(i).toString(QStringLiteral("yyyy-MM-dd"));
            const auto days = get_content_api_info::holiday_days(dates);
            return works(QStringLiteral("节假日接口答复了 %1 天").arg(days.size()));
        }
        case Id::hot_search:
        case Id::sub:
        case Id::subp: {
            const http_client::Response page =
                get_micro_blog_info::fetch_page(get_micro_blog_info::hot_search_page_url());
            if (get_micro_blog_info::is_refused(page))
                throw Failure(QStringLiteral("refused: HTTP status %1").arg(page.status));
            require_success(page);
            get_micro_blog_info::first_table_html(page.text());
            return works(QStringLiteral("读到热搜表格"));
        }
        case Id::calendar_image_api: {
            const http_client::Response answer = http_client::get(get_calendar_image_info::answer_request());
            require_success(answer);
            get_calendar_image_info::picture_url(answer.json());
            return works(QStringLiteral("答复给出了今天的日历图片"));
        }
        case Id::news_image_fallback: {
            const QImage picture = get_news_fallback_info::news_picture();
            return works(QStringLiteral("读到新闻图片 (%1 × %2)").arg(picture.width()).arg(picture.height()));
        }
        case Id::daily_image_api: {
            const http_client::Response answer = http_client::get(get_daily_image_info::answer_request());
            require_success(answer);
            get_daily_image_info::picture_url(answer.json());
            return works(QStringLiteral("答复给出了今天的图片"));
        }
        case Id::daily_image_file: {
            const QByteArray picture = get_daily_image_info::picture();
            return works(QStringLiteral("读到今天的图片 (%1 KB)").arg((picture.size() + 1023) / 1024));
        }
        case Id::holiday_year: {
            const int year = clock_source::now().date().year();
            const http_client::Response answer = http_client::get(get_holiday_year_info::year_request(year));
            require_success(answer);
            // The file's refusal is told as it is: it names what to fix in the file.
            try {
                const year_file::YearFile file = year_file::parse(answer.body, year);
                return works(QStringLiteral("%1 年的文件可以使用 (%2 天)").arg(year).arg(file.days.size()));
            } catch (const Failure& e) {
                return {false, QStringLiteral("不可用: %1 年的文件不能使用: %2").arg(year).arg(e.message()),
                        e.message()};
            }
        }
    }
    throw Failure("no check for this setting");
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

Result check(Id id, const QHash<QString, QString>& values, qint64 county_code)
{
    const service_settings::TrialValues trial(values);
    try {
        return run(id, county_code);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        return {false, QStringLiteral("不可用: %1").arg(in_words(message)), message};
    }
}

void check_later(QObject* context, Id id, const QHash<QString, QString>& values, qint64 county_code,
                 std::function<void(const Result&)> done)
{
    auto* watcher = new QFutureWatcher<Result>();
    QPointer<QObject> receiver(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, [watcher, receiver, done = std::move(done)] {
        if (receiver)
            done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([id, values, county_code] { return check(id, values, county_code); }));
}

}  // namespace service_check
