#include "module/service_hints.h"

#include <QHash>
#include <QPushButton>
#include <QStringList>
#include <vector>

#include "config/service_settings.h"
#include "my_pyqt_form.h"

namespace service_hints {
namespace {

using service_settings::Id;

struct ButtonNeeds {
    const char* button;
    std::vector<Id> settings;
    bool any_serves;  // one of the settings is enough (a second source); otherwise all are needed
};

const ButtonNeeds buttons[] = {
    {"push_button_weibo_info", {Id::hot_search}, false},
    {"push_button_60s_news", {Id::content_api, Id::news_image_fallback}, true},
    {"push_button_looking_fish", {Id::calendar_image_api}, false},
    {"push_button_looking_everyday", {Id::daily_image_api, Id::daily_image_file}, false},
    {"push_button_reading_history", {Id::content_api}, false},
    {"push_button_reading_life", {Id::content_api}, false},
    {"push_button_reading_riddle", {Id::content_api}, false},
    {"push_button_reading_rainbow", {Id::content_api}, false},
    {"push_button_reading_morning", {Id::content_api}, false},
    {"push_button_reading_night", {Id::content_api}, false},
    {"push_button_reading_chicken_1", {Id::content_api}, false},
    {"push_button_reading_chicken_2", {Id::content_api}, false},
    {"push_button_reading_cheesy_love", {Id::content_api}, false},
};

}  // namespace

void refresh(MyPyQtForm* m)
{
    // Each setting read once: every read opens the file.
    QHash<int, bool> empty;
    for (const ButtonNeeds& needs : buttons)
        for (const Id id : needs.settings)
            if (!empty.contains(int(id)))
                empty.insert(int(id), service_settings::value(service_settings::setting(id)).isEmpty());

    for (const ButtonNeeds& needs : buttons) {
        auto* button = m->findChild<QPushButton*>(QString::fromLatin1(needs.button));
        if (!button)
            continue;
        QStringList missing;
        int set = 0;
        for (const Id id : needs.settings) {
            if (empty.value(int(id)))
                missing << QString::fromUtf8(service_settings::setting(id).label);
            else
                ++set;
        }
        const bool unusable = needs.any_serves ? set == 0 : !missing.isEmpty();
        button->setToolTip(
            unusable
                ? QStringLiteral("%1未设置: 请在托盘菜单的“服务设置”中填写").arg(missing.join(QStringLiteral("、")))
                : QString());
    }
}

QStringList empty_address_lines()
{
    QStringList lines;
    for (const service_settings::Setting& setting : service_settings::all()) {
        // The yearly holiday files' address is no button's: without it the kept files serve, and
        // nothing is said.
        if (setting.secret || setting.id == Id::holiday_year || !service_settings::value(setting).isEmpty())
            continue;
        lines << QStringLiteral("%1未设置 (%2): 用到它的按钮会报错; 请在托盘菜单的“服务设置”中填写")
                     .arg(QString::fromUtf8(setting.label), QString::fromUtf8(setting.name));
    }
    return lines;
}

}  // namespace service_hints
