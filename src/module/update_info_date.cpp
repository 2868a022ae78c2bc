// The date block beside the clock, and the clock timer that start-up creates with it.
#include <QTimer>

#include "module/update_info.h"
#include "my_pyqt_form.h"
#include "platform/clock.h"
#include "util/logger.h"
#include "util/time_util.h"

namespace update_info {

void update_date_and_time_model(MyPyQtForm* main_object, bool update_time)
{
    const QDate today = clock_source::now().date();
    if (main_object->info_logger)
        main_object->info_logger->info(get_chinese_date_str(today));
    main_object->date_label->setText(get_date_block_str(today));
    if (!update_time)
        return;
    // The clock timer lives for the whole run; a second start-up call must not add another.
    if (main_object->timer)
        return;
    auto* timer = new QTimer(main_object);
    timer->setInterval(100);
    // The clock re-arms itself for each whole second (MyPyQtForm::showtime); it must not fire early.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, main_object, &MyPyQtForm::showtime);
    timer->start();
    main_object->timer = timer;
}

}  // namespace update_info
