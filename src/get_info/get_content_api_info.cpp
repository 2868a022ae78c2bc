#include "get_info/get_content_api_info.h"

#include <array>

#include "config/service_settings.h"
#include "platform/failure.h"
#include "platform/json_value.h"
#include "platform/picture.h"

namespace get_content_api_info {
namespace {

using nlohmann::ordered_json;
using Field = ReadingRow::Field;
using json_value::text_of;

QString content_api_base() { return service_settings::required(service_settings::Id::content_api); }

// ---- Holiday list ----

[[noreturn]] void holiday_fails(const QString& message)
{
    throw Failure(QStringLiteral("节假日接口: %1").arg(message));
}

const ordered_json& member(const ordered_json& object, const char* key, const QString& where)
{
    if (!object.is_object() || !object.contains(key))
        holiday_fails(QStringLiteral("%1 缺少成员 \"%2\"").arg(where, QString::fromUtf8(key)));
    return object[key];
}

QString text_member(const ordered_json& entry, const char* key, int index)
{
    const QString where = QStringLiteral("data.list[%1]").arg(index);
    const ordered_json& value = member(entry, key, where);
    if (!value.is_string())
        holiday_fails(QStringLiteral("%1.%2 不是文本").arg(where, QString::fromUtf8(key)));
    return text_of(value);
}

// ---- Reading texts ----

const std::array<ReadingRow, 9>& reading_rows()
{
    static const std::array<ReadingRow, 9> rows{{
        {ReadingButton::history, "/api/dm-lishi", Field::history_list, QStringLiteral("历史上的今天")},
        {ReadingButton::life, "/api/dm-qiaomen", Field::content_of_data, QStringLiteral("生活小窍门")},
        {ReadingButton::riddle, "/api/dm-naowan", Field::riddle_list, QStringLiteral("脑筋急转弯")},
        {ReadingButton::rainbow, "/api/dm-caihongpi", Field::content_of_data, QStringLiteral("彩虹屁")},
        {ReadingButton::morning, "/api/dm-zaoan", Field::content_of_data, QStringLiteral("早安心语")},
        {ReadingButton::night, "/api/dm-wanan", Field::content_of_data, QStringLiteral("晚安心语")},
        {ReadingButton::chicken_1, "/api/dm-dujitang", Field::msg, QStringLiteral("毒鸡汤①")},
        {ReadingButton::chicken_2, "/api/dm-djtang", Field::content_of_data, QStringLiteral("毒鸡汤②")},
        {ReadingButton::cheesy_love, "/api/dm-saylove", Field::content_of_data, QStringLiteral("土味情话")},
    }};
    return rows;
}

const ordered_json& list_of_data(const ordered_json& answer)
{
    const ordered_json& list = answer.at("data").at("list");
    if (!list.is_array())
        throw Failure("the field list of data is not a list");
    return list;
}

// Runs a read of JSON, turning what nlohmann throws for a missing or mistyped field into a Failure.
template <typename Read>
auto reading_json(Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const nlohmann::json::exception& e) {
        throw Failure(std::string(e.what()));
    }
}

}  // namespace

// ---- Holiday list ----

http_client::Request holiday_request(const QStringList& dates)
{
    http_client::Request request;
    request.url = content_api_base() + QStringLiteral("/api/dm-jiejiari");
    request.query = {{QStringLiteral("date"), dates.join(QLatin1Char(','))}};
    request.connect_timeout_ms = holiday_connect_timeout_ms;
    request.total_timeout_ms = holiday_total_timeout_ms;
    return request;
}

QList<HolidayDay> holiday_days_from_answer(const http_client::Response& response)
{
    if (response.status < 200 || response.status > 299)
        holiday_fails(QStringLiteral("HTTP 状态 %1").arg(response.status));
    const ordered_json body = response.json();
    const ordered_json& list = member(member(body, "data", QStringLiteral("返回")), "list", QStringLiteral("data"));
    if (!list.is_array())
        holiday_fails(QStringLiteral("data.list 不是数组"));
    QList<HolidayDay> days;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const ordered_json& entry = list[static_cast<size_t>(i)];
        HolidayDay day;
        day.kind = text_member(entry, "info", i);
        // The first line is labelled 今天 and does not read its weekday.
        if (i > 0)
            day.weekday = text_member(entry, "cnweekday", i);
        days << day;
    }
    return days;
}

// ---- News picture ----

http_client::Request news_request()
{
    http_client::Request request;
    request.url = content_api_base() + QStringLiteral("/api/dm-60s");
    request.connect_timeout_ms = news_connect_timeout_ms;
    request.total_timeout_ms = news_total_timeout_ms;
    request.max_body_bytes = picture_max_bytes;
    return request;
}

QImage news_picture_of(const http_client::Response& response) { return picture::decode(response.body); }

// ---- Reading texts ----

const ReadingRow& reading_row(ReadingButton button)
{
    for (const ReadingRow& row : reading_rows())
        if (row.button == button)
            return row;
    throw Failure(std::string("unknown reading button"));
}

http_client::Request reading_request(ReadingButton button, const QDate& today)
{
    const ReadingRow& row = reading_row(button);
    http_client::Request request;
    request.url = content_api_base() + QLatin1String(row.path);
    if (row.field == Field::history_list)
        request.query = {{QStringLiteral("date"), today.toString(QStringLiteral("MMdd"))}};
    request.connect_timeout_ms = text_connect_timeout_ms;
    request.total_timeout_ms = text_total_timeout_ms;
    return request;
}

QString reading_text(ReadingButton button, const ordered_json& answer, const QDate& today)
{
    return reading_json([&] {
        switch (reading_row(button).field) {
            case Field::content_of_data:
                return text_of(answer.at("data").at("content"));
            case Field::msg:
                return text_of(answer.at("msg"));
            case Field::history_list:
                return history_text(list_of_data(answer), today.year());
            case Field::riddle_list:
                return riddle_text(list_of_data(answer));
        }
        throw Failure(std::string("unknown reading field"));
    });
}

QString history_text(const ordered_json& list, int year)
{
    return reading_json([&] {
        if (!list.is_array())
            throw Failure("the history list is not a list");
        QString text;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const QString date = text_of(it->at("lsdate"));
            bool ok = false;
            const int event_year = date.left(4).trimmed().toInt(&ok);
            if (!ok)
                throw Failure(QStringLiteral("no year at the start of lsdate %1").arg(date));
            const ordered_json& title = it->at("title");
            const QString title_text = title.is_string() ? text_of(title) : QString::fromStdString(title.dump());
            text += QStringLiteral("【") + date + QStringLiteral("  距今") + QString::number(year - event_year) +
                    QStringLiteral("年】") +
                    QString(title_text).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")) + QStringLiteral("\r\n");
        }
        return text;
    });
}

QString riddle_text(const ordered_json& list)
{
    return reading_json([&] {
        if (!list.is_array())
            throw Failure("the riddle list is not a list");
        QString questions = QStringLiteral("问：\r\n");
        QString answers = QStringLiteral("\r\n\r\n答：\r\n");
        int i = 0;
        for (const ordered_json& riddle : list) {
            ++i;
            const QString number = QStringLiteral("【%1】 ").arg(i);
            questions += number + text_of(riddle.at("quest")) + QStringLiteral("\r\n");
            answers += number + text_of(riddle.at("result")) + QStringLiteral("\r\n");
        }
        return questions + answers;
    });
}

}  // namespace get_content_api_info
