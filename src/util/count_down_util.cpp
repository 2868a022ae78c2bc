#include "util/count_down_util.h"

#include <QStringList>
#include <stdexcept>

#include "config/service_settings.h"
#include "platform/clock.h"
#include "platform/holiday_calendar.h"
#include "platform/http_client.h"

namespace {

// The list is fetched on the GUI thread, at start-up and every fifth minute, and the panel does not
// respond while it waits: a connection gets 2 s (as the weather page does) and the whole answer 4 s.
// A slow service then costs one missed refresh, and the next tick tries again.
constexpr long holiday_connect_timeout_ms = 2000;
constexpr long holiday_total_timeout_ms = 4000;
constexpr int days_listed = 7;

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(QStringLiteral("节假日接口: %1").arg(message).toStdString());
}

const nlohmann::ordered_json& member(const nlohmann::ordered_json& object, const char* key, const QString& where)
{
    if (!object.is_object() || !object.contains(key))
        fail(QStringLiteral("%1 缺少成员 \"%2\"").arg(where, QString::fromUtf8(key)));
    return object[key];
}

QString text_member(const nlohmann::ordered_json& entry, const char* key, int index)
{
    const QString where = QStringLiteral("data.list[%1]").arg(index);
    const nlohmann::ordered_json& value = member(entry, key, where);
    if (!value.is_string())
        fail(QStringLiteral("%1.%2 不是文本").arg(where, QString::fromUtf8(key)));
    return QString::fromStdString(value.get<std::string>());
}

}  // namespace

QString get_day_of_day(int n) { return clock_source::now().date().addDays(n).toString(QStringLiteral("yyyy-MM-dd")); }

QString holiday_data_list()
{
    QStringList dates;
    for (int n = 0; n < days_listed; ++n)
        dates << get_day_of_day(n);

    const QString base = service_settings::content_api_base();
    if (base.isEmpty())
        fail(QStringLiteral("内容接口地址 content_api_base 未设置 (环境变量 VANTOR_CONTENT_API_BASE)"));

    http_client::Request request;
    request.url = base + QStringLiteral("/api/dm-jiejiari");
    request.query = {{QStringLiteral("date"), dates.join(QLatin1Char(','))}};
    request.connect_timeout_ms = holiday_connect_timeout_ms;
    request.total_timeout_ms = holiday_total_timeout_ms;
    return holiday_list_from_answer(http_client::get(request));
}

QString holiday_list_from_answer(const http_client::Response& response)
{
    if (response.status < 200 || response.status > 299)
        fail(QStringLiteral("HTTP 状态 %1").arg(response.status));

    const nlohmann::ordered_json body = response.json();
    const nlohmann::ordered_json& list =
        member(member(body, "data", QStringLiteral("返回")), "list", QStringLiteral("data"));
    if (!list.is_array())
        fail(QStringLiteral("data.list 不是数组"));

    QList<HolidayListDay> days;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const nlohmann::ordered_json& entry = list[static_cast<size_t>(i)];
        HolidayListDay day;
        day.kind = text_member(entry, "info", i);
        // The first line is labelled 今天 and does not read its weekday.
        if (i > 0)
            day.weekday = text_member(entry, "cnweekday", i);
        days << day;
    }
    return holiday_list_text(days);
}

QString holiday_list_text(const QList<HolidayListDay>& days)
{
    QStringList lines;
    for (int i = 0; i < days.size(); ++i) {
        if (i == 0) {
            lines << QStringLiteral("今天:   ") + days[i].kind;
            continue;
        }
        QString weekday = days[i].weekday;
        weekday.replace(QStringLiteral("星期"), QStringLiteral("周"));
        QString kind = days[i].kind;
        kind.replace(QStringLiteral("调休日"), QStringLiteral("调休日(工作日)"));
        lines << weekday + QStringLiteral(":   ") + kind;
    }
    return lines.join(QLatin1Char('\n'));
}

HolidayTableList holiday_table_list(const QDate& today)
{
    HolidayTableList result;
    QList<HolidayListDay> days;
    for (int n = 0; n < days_listed; ++n) {
        const QDate date = today.addDays(n);
        days << HolidayListDay{holiday_calendar::day_kind(date), holiday_calendar::weekday_text(date)};
        if (!holiday_calendar::covers(date.year()) && !result.uncovered_years.contains(date.year()))
            result.uncovered_years << date.year();
    }
    result.text = holiday_list_text(days);
    return result;
}
