#include "config/personal_dates_file.h"

#include <algorithm>

#include "config/json_file.h"
#include "platform/json_value.h"

using json_file::json;
using personal_dates::PersonalDate;

namespace personal_dates_file {
namespace {

const char* const time_form = "HH:mm";

bool has_file_shape(const json& value)
{
    if (!value.is_object())
        return false;
    const auto dates = value.find("dates");
    return dates != value.end() && dates->is_array();
}

std::optional<int> int_member(const json& value, const char* key)
{
    const auto member = value.find(key);
    if (member == value.end())
        return std::nullopt;
    return json_value::int_number(*member, false);
}

std::optional<bool> bool_member(const json& value, const char* key)
{
    const auto member = value.find(key);
    if (member == value.end() || !member->is_boolean())
        return std::nullopt;
    return member->get<bool>();
}

std::optional<QString> text_member(const json& value, const char* key)
{
    const auto member = value.find(key);
    if (member == value.end() || !member->is_string())
        return std::nullopt;
    return json_value::text_of(*member);
}

std::optional<PersonalDate> refuse(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return std::nullopt;
}

}  // namespace

QString path() { return json_file::config_path(QStringLiteral("personal_dates.json")); }

json entry_json(const PersonalDate& date)
{
    json days_before = json::array();
    for (int offset : date.remind_days_before)
        days_before.push_back(offset);
    return json{
        {"name", date.name.toStdString()},
        {"kind", date.kind == personal_dates::Kind::birthday ? "birthday" : "anniversary"},
        {"calendar", date.calendar == personal_dates::Calendar::lunar ? "lunar" : "solar"},
        {"month", date.month},
        {"day", date.day},
        {"leap", date.leap},
        {"year", date.origin_year ? json(*date.origin_year) : json(nullptr)},
        {"yearly", date.yearly},
        {"remind", json{{"on_day", date.remind_on_day},
                        {"days_before", days_before},
                        {"at", date.remind_at.toString(QLatin1String(time_form)).toStdString()}}},
    };
}

std::optional<PersonalDate> entry_from_json(const json& value, QString* why)
{
    if (!value.is_object())
        return refuse(why, QStringLiteral("不是对象"));
    PersonalDate date;
    const std::optional<QString> name = text_member(value, "name");
    if (!name)
        return refuse(why, QStringLiteral("缺少文本 \"name\""));
    date.name = personal_dates::clean_name(*name);

    const std::optional<QString> kind = text_member(value, "kind");
    if (!kind || (*kind != QLatin1String("birthday") && *kind != QLatin1String("anniversary")))
        return refuse(why, QStringLiteral("\"kind\" 不是 \"birthday\" 或 \"anniversary\""));
    date.kind = *kind == QLatin1String("birthday") ? personal_dates::Kind::birthday : personal_dates::Kind::anniversary;

    const std::optional<QString> calendar = text_member(value, "calendar");
    if (!calendar || (*calendar != QLatin1String("solar") && *calendar != QLatin1String("lunar")))
        return refuse(why, QStringLiteral("\"calendar\" 不是 \"solar\" 或 \"lunar\""));
    date.calendar =
        *calendar == QLatin1String("lunar") ? personal_dates::Calendar::lunar : personal_dates::Calendar::solar;

    const std::optional<int> month = int_member(value, "month");
    const std::optional<int> day = int_member(value, "day");
    if (!month || !day)
        return refuse(why, QStringLiteral("缺少整数 \"month\" 或 \"day\""));
    date.month = *month;
    date.day = *day;
    const std::optional<bool> leap = bool_member(value, "leap");
    const std::optional<bool> yearly = bool_member(value, "yearly");
    if (!leap || !yearly)
        return refuse(why, QStringLiteral("\"leap\" 或 \"yearly\" 不是 true 或 false"));
    date.leap = *leap;
    date.yearly = *yearly;

    const auto year = value.find("year");
    if (year == value.end())
        return refuse(why, QStringLiteral("缺少 \"year\" (年份或 null)"));
    if (!year->is_null()) {
        const std::optional<int> origin = json_value::int_number(*year, false);
        if (!origin)
            return refuse(why, QStringLiteral("\"year\" 不是整数或 null"));
        date.origin_year = *origin;
    }

    const auto remind = value.find("remind");
    if (remind == value.end() || !remind->is_object())
        return refuse(why, QStringLiteral("缺少对象 \"remind\""));
    const std::optional<bool> on_day = bool_member(*remind, "on_day");
    const std::optional<QString> at = text_member(*remind, "at");
    const auto before = remind->find("days_before");
    if (!on_day || !at || before == remind->end() || !before->is_array() || before->size() > 3)
        return refuse(why, QStringLiteral("\"remind\" 应有 \"on_day\"、\"days_before\" (1、3、7) 和 \"at\""));
    date.remind_on_day = *on_day;
    for (const json& offset : *before) {
        const std::optional<int> days = json_value::int_number(offset, false);
        if (!days || date.remind_days_before.contains(*days))
            return refuse(why, QStringLiteral("\"days_before\" 应是 1、3、7 中不重复的数"));
        date.remind_days_before << *days;
    }
    std::sort(date.remind_days_before.begin(), date.remind_days_before.end());
    date.remind_at = at->size() == 5 ? QTime::fromString(*at, QLatin1String(time_form)) : QTime();
    if (!date.remind_at.isValid())
        return refuse(why, QStringLiteral("\"at\" 不是 HH:mm 格式的时刻"));

    const QString problem = personal_dates::problem(date);
    if (!problem.isEmpty())
        return refuse(why, problem);
    return date;
}

QList<PersonalDate> load()
{
    QList<PersonalDate> dates;
    const std::optional<json> stored = json_file::read(path(), has_file_shape);
    if (!stored)
        return dates;
    const json& entries = stored->at("dates");
    for (size_t i = 0; i < entries.size(); ++i) {
        if (dates.size() >= max_dates) {
            json_file::log_error(QStringLiteral("%1: 最多 %2 个纪念日, 之后的 %3 个没有读入")
                                     .arg(path())
                                     .arg(max_dates)
                                     .arg(entries.size() - i));
            break;
        }
        QString why;
        const std::optional<PersonalDate> date = entry_from_json(entries[i], &why);
        if (date)
            dates << *date;
        else
            json_file::log_error(QStringLiteral("%1: dates[%2] 没有读入: %3").arg(path()).arg(i).arg(why));
    }
    return dates;
}

QString reminder_state_path() { return json_file::config_path(QStringLiteral("personal_reminders.json")); }

personal_reminders::State load_reminder_state()
{
    personal_reminders::State state;
    const std::optional<json> stored = json_file::read(reminder_state_path(), [](const json& v) {
        if (!v.is_object())
            return false;
        const auto shown = v.find("shown");
        const auto snoozed = v.find("snoozed");
        if (shown == v.end() || !shown->is_array() || snoozed == v.end() || !snoozed->is_array())
            return false;
        for (const json& key : *shown)
            if (!key.is_string())
                return false;
        for (const json& s : *snoozed)
            if (!s.is_object() || !s.contains("key") || !s.at("key").is_string() || !s.contains("at") ||
                !s.at("at").is_string())
                return false;
        return true;
    });
    if (!stored)
        return state;
    for (const json& key : stored->at("shown"))
        state.shown.insert(json_value::text_of(key));
    for (const json& s : stored->at("snoozed")) {
        const QDateTime at = QDateTime::fromString(json_value::text_of(s.at("at")), QStringLiteral("yyyy-MM-ddTHH:mm"));
        if (at.isValid())
            state.snoozed.append({json_value::text_of(s.at("key")), at});
    }
    return state;
}

void save_reminder_state(const personal_reminders::State& state)
{
    json shown = json::array();
    QStringList keys(state.shown.begin(), state.shown.end());
    keys.sort();
    for (const QString& key : keys)
        shown.push_back(key.toStdString());
    json snoozed = json::array();
    for (const auto& s : state.snoozed)
        snoozed.push_back(json{{"key", s.first.toStdString()},
                               {"at", s.second.toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toStdString()}});
    json_file::write(reminder_state_path(), json{{"shown", shown}, {"snoozed", snoozed}});
}

void save(const QList<PersonalDate>& dates)
{
    json entries = json::array();
    for (const PersonalDate& date : dates)
        entries.push_back(entry_json(date));
    json_file::write(path(), json{{"dates", entries}});
}

}  // namespace personal_dates_file
