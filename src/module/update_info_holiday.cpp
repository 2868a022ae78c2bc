// The holiday list of the panel: daily_schedule_label.
#include <QSet>
#include <QStringList>
#include <stdexcept>

#include "config/service_settings.h"
#include "module/update_info.h"
#include "my_pyqt_form.h"
#include "platform/busy_cursor.h"
#include "platform/clock.h"
#include "util/count_down_util.h"
#include "util/logger.h"

namespace update_info {

void update_count_down_list_by_api(MyPyQtForm* main_object)
{
    // The content API comes first when it is set and answers. Without it, or when it fails, the list comes
    // from the compiled-in table, so the card never goes stale; a failure is still logged as an error so a
    // broken service shows in the log.
    if (!service_settings::content_api_base().isEmpty()) {
        try {
            QString text;
            {
                BusyCursor busy;
                text = holiday_data_list();
            }
            main_object->daily_schedule_label->setText(text);
            main_object->info_logger->info(QStringLiteral("倒计时更新完成"));
            return;
        } catch (const std::exception& e) {
            main_object->info_logger->error(QString::fromUtf8(e.what()));
        }
    }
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
    main_object->info_logger->info(QStringLiteral("倒计时更新完成"));
}

}  // namespace update_info
