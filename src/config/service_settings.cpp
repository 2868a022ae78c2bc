#include "config/service_settings.h"

#include <QUrl>
#include <QtGlobal>
#include <array>

#include "config/json_file.h"

namespace service_settings {
namespace {

using json_file::json;

// Each row names its Id, and sits at that Id's place (checked when compiling): a row inserted anywhere
// cannot point a reader at another service's address.
constexpr std::array<Setting, 10> rows{{
    {Id::weather_page, "weather_page_base", "VANTOR_WEATHER_PAGE_BASE", "http://www.weather.com.cn", false,
     "天气页面地址"},
    {Id::content_api, "content_api_base", "VANTOR_CONTENT_API_BASE", "", false, "内容接口地址"},
    {Id::hot_search, "hot_search_base", "VANTOR_HOT_SEARCH_BASE", "https://s.weibo.com", false, "热搜站点地址"},
    {Id::calendar_image_api, "calendar_image_api_base", "VANTOR_CALENDAR_IMAGE_API_BASE", "", false,
     "摸鱼人日历接口地址"},
    {Id::news_image_fallback, "news_image_fallback_base", "VANTOR_NEWS_IMAGE_FALLBACK_BASE", "", false,
     "60秒读世界备用地址"},
    {Id::daily_image_api, "daily_image_api_base", "VANTOR_DAILY_IMAGE_API_BASE", "https://cn.bing.com", false,
     "每日一图接口地址"},
    {Id::daily_image_file, "daily_image_file_base", "VANTOR_DAILY_IMAGE_FILE_BASE", "https://cn.bing.com", false,
     "每日一图图片地址"},
    {Id::holiday_year, "holiday_year_base", "VANTOR_HOLIDAY_YEAR_BASE", "", false, "节假日年度文件地址"},
    {Id::sub, "hot_search_sub", "VANTOR_HOT_SEARCH_SUB", "", true, "热搜访客令牌SUB"},
    {Id::subp, "hot_search_subp", "VANTOR_HOT_SEARCH_SUBP", "", true, "热搜访客令牌SUBP"},
}};

constexpr bool every_row_at_its_place()
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (static_cast<size_t>(rows[i].id) != i)
            return false;
    return rows.size() == static_cast<size_t>(Id::subp) + 1;
}
static_assert(every_row_at_its_place(), "the settings table has one row per Id, in the order of Id");

const std::vector<Setting> table(rows.begin(), rows.end());

const QString file_name = QStringLiteral("service_setting.json");

// An object whose known members are texts; other members are left alone.
bool has_settings_shape(const json& value)
{
    if (!value.is_object())
        return false;
    for (const Setting& setting : table) {
        const auto member = value.find(setting.name);
        if (member != value.end() && !member->is_string())
            return false;
    }
    return true;
}

json defaults()
{
    json object = json::object();
    for (const Setting& setting : table)
        object[setting.name] = setting.default_value;
    return object;
}

QString at(Id id) { return value(setting(id)); }

// The trial values of this thread (TrialValues), or null.
thread_local const QHash<QString, QString>* trial = nullptr;

bool is_address(const Setting& setting) { return !setting.secret; }

}  // namespace

const std::vector<Setting>& all() { return table; }

const Setting& setting(Id id) { return table.at(static_cast<size_t>(id)); }

QString file_path() { return json_file::config_path(file_name); }

QString value(const Setting& setting)
{
    if (trial) {
        const auto tried = trial->constFind(QString::fromUtf8(setting.name));
        if (tried != trial->constEnd())
            return tried.value();
    }
    if (qEnvironmentVariableIsSet(setting.env_var))
        return qEnvironmentVariable(setting.env_var);
    // A file that cannot be read is reported and moved aside by the reader; the defaults then hold.
    try {
        if (const std::optional<json> stored = json_file::read(file_path(), has_settings_shape)) {
            const auto member = stored->find(setting.name);
            if (member != stored->end())
                return QString::fromStdString(member->get<std::string>());
        }
    } catch (const std::exception& e) {
        json_file::log_error(QString::fromUtf8(e.what()));
    }
    return QString::fromUtf8(setting.default_value);
}

void ensure_file()
{
    try {
        json_file::read_or_default(file_path(), defaults(), has_settings_shape, json_file::Access::owner_only);
    } catch (const std::exception& e) {
        json_file::log_error(QString::fromUtf8(e.what()));
    }
}

bool set_by_environment(const Setting& setting) { return qEnvironmentVariableIsSet(setting.env_var); }

QString normalized(const Setting& setting, const QString& value)
{
    QString v = value.trimmed();
    if (is_address(setting))
        while (v.endsWith(QLatin1Char('/')))
            v.chop(1);
    return v;
}

QString problem_with(const Setting& setting, const QString& value)
{
    const QString v = normalized(setting, value);
    if (v.size() > max_value_length)
        return QStringLiteral("太长: 最多 %1 个字符").arg(max_value_length);
    for (const QChar c : v) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QStringLiteral("不能含换行或控制字符");
    }
    if (v.isEmpty())
        return QString();
    if (!is_address(setting)) {
        if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char(' ')) || v.contains(QLatin1Char(',')))
            return QStringLiteral("令牌不能含分号、逗号或空格");
        return QString();
    }
    const QUrl url(v, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("只接受 http:// 或 https:// 开头的网址");
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("不是有效的网址: 缺少主机名, 或含有网址中不允许的字符");
    if (url.hasQuery() || url.hasFragment())
        return QStringLiteral("只写协议、主机和可选的路径前缀, 不带 ? 或 #");
    return QString();
}

void store(const QHash<QString, QString>& values)
{
    json object = json::object();
    if (const std::optional<json> stored = json_file::read(file_path(), has_settings_shape))
        object = *stored;
    for (const Setting& setting : table) {
        const auto given = values.constFind(QString::fromUtf8(setting.name));
        if (given == values.constEnd())
            continue;
        const QString problem = problem_with(setting, given.value());
        if (!problem.isEmpty())
            throw Failure(QStringLiteral("%1: %2").arg(QString::fromUtf8(setting.label), problem));
        object[setting.name] = normalized(setting, given.value()).toStdString();
    }
    json_file::write(file_path(), object, json_file::Access::owner_only);
}

TrialValues::TrialValues(QHash<QString, QString> values) : previous_(trial), values_(std::move(values))
{
    trial = &values_;
}

TrialValues::~TrialValues() { trial = previous_; }

NotSet::NotSet(const Setting& setting)
    : Failure(QStringLiteral("%1未设置: 请在 config/%2 中设置 %3, 或设置环境变量 %4")
                  .arg(QString::fromUtf8(setting.label), file_name, QString::fromUtf8(setting.name),
                       QString::fromUtf8(setting.env_var)),
              QStringLiteral("%1未设置: config/%2 的 %3")
                  .arg(QString::fromUtf8(setting.label), file_name, QString::fromUtf8(setting.name))),
      setting_(&setting)
{
}

QString required(Id id)
{
    const QString v = at(id);
    if (v.isEmpty())
        throw NotSet(setting(id));
    return v;
}

QString weather_page_base() { return at(Id::weather_page); }
QString content_api_base() { return at(Id::content_api); }
QString hot_search_base() { return at(Id::hot_search); }
QString calendar_image_api_base() { return at(Id::calendar_image_api); }
QString news_image_fallback_base() { return at(Id::news_image_fallback); }
QString daily_image_api_base() { return at(Id::daily_image_api); }
QString daily_image_file_base() { return at(Id::daily_image_file); }
QString holiday_year_base() { return at(Id::holiday_year); }
QString hot_search_sub() { return at(Id::sub); }
QString hot_search_subp() { return at(Id::subp); }

}  // namespace service_settings
