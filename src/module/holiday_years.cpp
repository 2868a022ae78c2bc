#include "module/holiday_years.h"

#include <QPointer>
#include <exception>

#include "calendar/day_kinds.h"
#include "config/holiday_year_files.h"
#include "config/service_settings.h"
#include "get_info/get_holiday_year_info.h"
#include "module/update_info.h"
#include "my_pyqt_form.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "util/logger.h"

namespace holiday_years {
namespace {

// What came for a year: kept and given to DayKinds when it is a file of that year, else told.
void take_answer(MyPyQtForm* m, int year, const http_client::Result& result)
{
    year_file::YearFile file;
    try {
        file = get_holiday_year_info::year_file_of(result.value(), year);
    } catch (const std::exception& e) {
        m->info_logger->error(
            QStringLiteral("节假日年度文件 %1 未更新: %2").arg(year).arg(QString::fromUtf8(e.what())));
        return;
    }
    const QByteArray& bytes = result.value().body;
    if (m->day_kinds->has_year_file(year) && holiday_year_files::kept_bytes(year) == bytes) {
        m->info_logger->info(QStringLiteral("节假日年度文件 %1 没有变化").arg(year));
        return;
    }
    try {
        holiday_year_files::store(year, bytes);
    } catch (const std::exception& e) {
        // The file is good: it serves this run all the same.
        m->info_logger->error(QStringLiteral("节假日年度文件 %1 无法保存, 仅本次运行使用: %2")
                                  .arg(year)
                                  .arg(QString::fromUtf8(e.what())));
    }
    m->day_kinds->set_year_file(file);
    m->info_logger->info(QStringLiteral("节假日年度文件 %1 已更新").arg(year));
    // The holiday list shows the new arrangement now, not at its next refresh.
    update_info::own_holiday_sources_changed(m);
}

void ask_for(MyPyQtForm* m, int year)
{
    if (m->holiday_year_requests.value(year))
        return;
    http_client::Request request;
    try {
        request = get_holiday_year_info::year_request(year);
    } catch (const std::exception& e) {
        m->info_logger->error(
            QStringLiteral("节假日年度文件 %1 未更新: %2").arg(year).arg(QString::fromUtf8(e.what())));
        return;
    }
    m->holiday_year_requests.insert(year, http_client::start(request, m, [m, year](const http_client::Result& result) {
                                        m->holiday_year_requests.remove(year);
                                        take_answer(m, year, result);
                                    }));
}

}  // namespace

void start(MyPyQtForm* main_object)
{
    const holiday_year_files::Kept kept = holiday_year_files::load_all();
    for (const QString& problem : kept.problems)
        main_object->info_logger->error(problem);
    for (const year_file::YearFile& file : kept.files)
        main_object->day_kinds->set_year_file(file);
    fetch(main_object);
}

void fetch(MyPyQtForm* main_object)
{
    const QDate today = clock_source::now().date();
    main_object->holiday_years_day = today;
    if (service_settings::holiday_year_base().isEmpty())
        return;
    for (const int year : {today.year(), today.year() + 1})
        ask_for(main_object, year);
}

void fetch_again(MyPyQtForm* main_object)
{
    // Deleting a request ends its helper; its callback is then never called.
    for (const QPointer<http_client::Fetch>& request : main_object->holiday_year_requests)
        delete request.data();
    main_object->holiday_year_requests.clear();
    fetch(main_object);
}

}  // namespace holiday_years
