#pragma once
// Where the panel's outside services live, and the two visitor tokens of the hot-search site.
//
// Each setting is read at every use, from (first that has it): its environment variable VANTOR_<NAME>,
// then config/service_setting.json (one text member per setting, written with the compiled defaults
// the first time the program starts, so a user sees what can be set), then the compiled default. A
// variable that is set but empty makes the setting empty, and so does an empty text in the file.
//
// A base address is scheme and host (and an optional path prefix) without a trailing "/": the readers
// append paths that begin with "/". A fetch against an empty base fails with NotSet, which names the
// setting and where to set it.
//
// The file is written like the other settings files (atomically, in the same JSON form) and only the
// user may read it: it holds the visitor tokens, which are never logged or shown.
#include <QHash>
#include <QString>
#include <vector>

#include "platform/failure.h"

namespace service_settings {

// The settings by what they are for; each row of the table carries its own.
enum class Id {
    weather_page,
    content_api,
    hot_search,
    calendar_image_api,
    news_image_fallback,
    daily_image_api,
    daily_image_file,
    holiday_year,
    sub,
    subp,
};

struct Setting {
    Id id;
    const char* name;           // the key in the file, e.g. "weather_page_base"
    const char* env_var;        // e.g. "VANTOR_WEATHER_PAGE_BASE"
    const char* default_value;  // "" where no public service is named
    bool secret;                // never logged or printed
    const char* label;          // what it is, in the program's words: "内容接口地址"
};

// Every setting, in documentation order.
const std::vector<Setting>& all();
// The current value of one setting.
QString value(const Setting& setting);

// Whether the setting's environment variable is set, and so wins over the file.
bool set_by_environment(const Setting& setting);

// What is wrong with a value a person typed for the setting, in their words ("" when it can be
// stored): an address must be empty or an http:// or https:// address with a host; no value may hold a
// line break or another control character, or be longer than max_value_length characters; a visitor
// token may hold no ";" or blank either, since it becomes part of a cookie.
constexpr int max_value_length = 2000;
QString problem_with(const Setting& setting, const QString& value);
// The value as it is stored: blanks around it dropped, and an address without its trailing "/".
QString normalized(const Setting& setting, const QString& value);

// Writes the given values (key -> value) into the file, keeping the members it does not name, owner
// only, atomically. Throws Failure when a value has a problem_with() or the file cannot be written;
// the file is then unchanged.
void store(const QHash<QString, QString>& values);

// Values (key -> value) that stand in, on the calling thread and while the object lives, for what the
// file and the environment say: a check of what a person typed, before it is stored.
class TrialValues {
public:
    explicit TrialValues(QHash<QString, QString> values);
    ~TrialValues();
    TrialValues(const TrialValues&) = delete;
    TrialValues& operator=(const TrialValues&) = delete;

private:
    const QHash<QString, QString>* previous_;
    QHash<QString, QString> values_;
};

// The file, config/service_setting.json under the working directory.
QString file_path();
// Writes the file with the compiled defaults when it is missing (or was moved aside as unreadable);
// a file that exists is left as the user wrote it. A failure to write is logged, not thrown.
void ensure_file();

// A setting that a fetch needs is empty. Its advice() says, for the user, what is missing and where to
// set it: "内容接口地址未设置: config/service_setting.json 的 content_api_base"; its message also names the
// environment variable.
class NotSet : public Failure {
public:
    explicit NotSet(const Setting& setting);
    const Setting& setting() const { return *setting_; }

private:
    const Setting* setting_;
};

const Setting& setting(Id id);

// The value of a setting that must not be empty; throws NotSet when it is.
QString required(Id id);

QString weather_page_base();
QString content_api_base();
QString hot_search_base();
QString calendar_image_api_base();
QString news_image_fallback_base();
QString daily_image_api_base();
QString daily_image_file_base();
// Where the yearly holiday files are: <holiday_year_base>/<year>.json.
QString holiday_year_base();
// The two visitor tokens of the hot-search cookie.
QString hot_search_sub();
QString hot_search_subp();

}  // namespace service_settings
