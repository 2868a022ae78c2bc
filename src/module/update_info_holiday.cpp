// The holiday list of the panel: daily_schedule_label.
#include <stdexcept>

#include "module/update_info.h"
#include "my_pyqt_form.h"
#include "util/count_down_util.h"
#include "util/logger.h"

namespace update_info {

void update_count_down_list_by_api(MyPyQtForm* main_object)
{
    try {
        main_object->daily_schedule_label->setText(holiday_data_list());
        main_object->info_logger->info(QStringLiteral("倒计时更新完成"));
    } catch (const std::exception& e) {
        // The label keeps its previous text; the next fifth minute tries again.
        main_object->info_logger->error(QString::fromUtf8(e.what()));
    }
}

}  // namespace update_info
