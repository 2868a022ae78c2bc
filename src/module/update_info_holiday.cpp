// The holiday list of the panel: daily_schedule_label.
#include <QSet>
#include <QStringList>
#include <stdexcept>

#include "config/service_settings.h"
#include "module/update_info.h"
#include "my_pyqt_form.h"
#include "platform/clock.h"
#include "util/count_down_util.h"
#include "util/logger.h"

namespace update_info {
namespace {

const QString holiday_loading_text = QStringLiteral("正在获取节假日…");

// The list from the compiled-in table, so the card never goes stale.
void show_table_list(MyPyQtForm* main_object)
{
    const HolidayTableList list = holiday_table_list(clock_source::now().date());
    // Said once a run for each year, not at every refresh.
    static QSet<int> told;
    QStringList years;
    for (const int year : list.uncovered_years)
        if (!told.contains(year)) {
            told.insert(year);
            years << QString::number(year);
        }
    if (!years.isEmpty())
        main_object->info_logger->info(QStringLiteral("节假日表未收录 %1 年的放假安排，按星期显示工作日和周末")
                                           .arg(years.join(QStringLiteral("、"))));
    main_object->daily_schedule_label->setText(list.text);
    main_object->holiday_list_shown = true;
    main_object->info_logger->info(QStringLiteral("倒计时更新完成"));
}

}  // namespace

void update_count_down_list_by_api(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    // The content API comes first when it is set and answers. Without it, or when it fails, the list comes
    // from the compiled-in table; a failure is still logged as an error so a broken service shows in the log.
    if (service_settings::content_api_base().isEmpty()) {
        show_table_list(m);
        return;
    }
    if (m->holiday_request) {
        m->info_logger->info(QStringLiteral("上一次节假日刷新仍在等待回答, 本次不再重复请求"));
        return;
    }
    http_client::Request request;
    try {
        request = holiday_list_request();
    } catch (const std::exception& e) {
        m->info_logger->error(QString::fromUtf8(e.what()));
        show_table_list(m);
        return;
    }
    // Until the first list comes, the card says that it is on its way.
    if (!m->holiday_list_shown)
        m->daily_schedule_label->setText(holiday_loading_text);
    m->holiday_request = http_client::start(request, m, [m](const http_client::Result& result) {
        m->holiday_request = nullptr;
        m->holiday_list_shown = true;
        try {
            m->daily_schedule_label->setText(holiday_list_text_of(result.value()));
            m->info_logger->info(QStringLiteral("倒计时更新完成"));
            return;
        } catch (const std::exception& e) {
            m->info_logger->error(QString::fromUtf8(e.what()));
        }
        show_table_list(m);
    });
}

}  // namespace update_info
