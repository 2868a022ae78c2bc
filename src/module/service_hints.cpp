#include "module/service_hints.h"

#include <QHash>
#include <QPushButton>
#include <QStringList>
#include <vector>

#include "config/service_settings.h"
#include "module/card_table.h"
#include "my_pyqt_form.h"

namespace service_hints {
namespace {

using service_settings::Id;

}  // namespace

void refresh(MyPyQtForm* m)
{
    // Each setting read once: every read opens the file.
    QHash<int, bool> empty;
    std::vector<const cards::CardButton*> buttons;
    for (const cards::Card& card : card_table::all())
        for (const cards::CardButton& button : card.buttons)
            if (!button.needs.empty())
                buttons.push_back(&button);
    for (const cards::CardButton* needs : buttons)
        for (const Id id : needs->needs)
            if (!empty.contains(int(id)))
                empty.insert(int(id), service_settings::value(service_settings::setting(id)).isEmpty());

    for (const cards::CardButton* needs : buttons) {
        QPushButton* button = card_table::button(m, *needs);
        if (!button)
            continue;
        QStringList missing;
        int set = 0;
        for (const Id id : needs->needs) {
            if (empty.value(int(id)))
                missing << QString::fromUtf8(service_settings::setting(id).label);
            else
                ++set;
        }
        const bool unusable = needs->any_serves ? set == 0 : !missing.isEmpty();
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
        if (setting.secret || !service_settings::value(setting).isEmpty())
            continue;
        // No button needs the yearly holiday files: without them the kept ones serve.
        lines << QStringLiteral("%1未设置 (%2): %3; 请在托盘菜单的“服务设置”中填写")
                     .arg(QString::fromUtf8(setting.label), QString::fromUtf8(setting.name),
                          setting.id == Id::holiday_year ? QStringLiteral("不下载节假日年度文件, 只用已保存的")
                                                         : QStringLiteral("用到它的按钮会报错"));
    }
    return lines;
}

}  // namespace service_hints
