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
#include "util/worker_answer.h"

namespace holiday_years {
namespace {

// What a year's answer comes to, made on a worker thread like every other answer: the file read and
// checked, compared with the one kept, and stored when it is new.
struct Taken {
    year_file::YearFile file;
    bool unchanged = false;
    QString store_failure;  // the file is good, but could not be stored
};

Taken take(const http_client::Response& response, int year, bool has_file)
{
    Taken taken;
    taken.file = get_holiday_year_info::year_file_of(response, year);
    if (has_file && holiday_year_files::kept_bytes(year) == response.body) {
        taken.unchanged = true;
        return taken;
    }
    try {
        holiday_year_files::store(year, response.body);
    } catch (const std::exception& e) {
        taken.store_failure = QString::fromUtf8(e.what());
    }
    return taken;
}

void not_updated(MyPyQtForm* m, int year, const std::exception& e)
{
    m->info_logger->error(QStringLiteral("节假日年度文件 %1 未更新: %2").arg(year).arg(QString::fromUtf8(e.what())));
}

// What came for a year: kept and given to DayKinds when it is a file of that year, else told.
void take_answer(MyPyQtForm* m, int year, const http_client::Result& result)
{
    http_client::Response response;
    try {
        response = result.value();
    } catch (const std::exception& e) {
        not_updated(m, year, e);
        return;
    }
    const bool has_file = m->day_kinds->has_year_file(year);
    worker_answer::prepare_outcome(
        m, [response, year, has_file] { return take(response, year, has_file); },
        [m, year](const worker_answer::Outcome<Taken>& outcome) {
            try {
                outcome.get();
            } catch (const std::exception& e) {
                not_updated(m, year, e);
                return;
            }
            const Taken& taken = outcome.value;
            if (taken.unchanged) {
                m->info_logger->info(QStringLiteral("节假日年度文件 %1 没有变化").arg(year));
                return;
            }
            // A good file that could not be stored serves this run all the same.
            if (!taken.store_failure.isEmpty())
                m->info_logger->error(QStringLiteral("节假日年度文件 %1 无法保存, 仅本次运行使用: %2")
                                          .arg(year)
                                          .arg(taken.store_failure));
            m->info_logger->info(QStringLiteral("节假日年度文件 %1 已更新").arg(year));
            // The holiday list follows (update_info::follow_day_kinds): it shows the new arrangement now.
            m->day_kinds->set_year_file(taken.file);
        });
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
    m->holiday_year_requests.insert(year, m->services.start(request, m, [m, year](const http_client::Result& result) {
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
