// The holiday list of the panel: daily_schedule_label.
#include <QSet>
#include <QStringList>
#include <exception>
#include <stdexcept>

#include "calendar/day_kinds.h"
#include "config/service_settings.h"
#include "module/update_info.h"
#include "my_pyqt_form.h"
#include "platform/clock.h"
#include "util/count_down_util.h"
#include "util/logger.h"
#include "util/shown_line.h"
#include "util/worker_answer.h"

namespace update_info {
namespace {

const QString holiday_loading_text = QStringLiteral("正在获取节假日…");

// What a note means for the days of its year.
QString meaning_of(const QString& note)
{
    return note.contains(QStringLiteral("调休"))
               ? QStringLiteral("只按法定节日显示放假, 补假和调休上班日以当年的放假通知为准")
               : QStringLiteral("按星期显示工作日和周末");
}

// The note under the list: what the program lacks for the days it lists, or nothing. The seven lines fill
// the card: while the note shows, the list moves up to make room for it at the card's foot.
void show_note(MyPyQtForm* m, const QStringList& notes)
{
    QStringList tips;
    for (const QString& note : notes)
        tips << note + QStringLiteral(": ") + meaning_of(note);
    m->holiday_note_label->setText(notes.join(QStringLiteral(" ")));
    m->holiday_note_label->setToolTip(tips.join(QLatin1Char('\n')));
    m->holiday_note_label->setVisible(!notes.isEmpty());
    constexpr int list_y = 282;
    constexpr int raised_by = 7;
    QRect list = m->daily_schedule_label->geometry();
    list.moveTop(notes.isEmpty() ? list_y : list_y - raised_by);
    m->daily_schedule_label->setGeometry(list);
}

// The list from the program's own sources (year files, the compiled-in table, the law), so the card
// never goes stale.
// Whether show_table_list is under way: the clearing of the service's answers raises DayKinds::changed,
// which must not build the list a second time.
bool building_table_list = false;

void show_table_list(MyPyQtForm* main_object)
{
    const bool was_building = building_table_list;
    building_table_list = true;
    // The service is not set or did not answer: what it said before is not shown as if it were current.
    main_object->day_kinds->clear_service_answers();
    building_table_list = was_building;
    const HolidayTableList list = holiday_table_list(*main_object->day_kinds, clock_source::now().date());
    // Said once a run for each year, not at every refresh.
    static QSet<QString> told;
    for (const QString& note : list.notes)
        if (!told.contains(note)) {
            told.insert(note);
            main_object->info_logger->info(QStringLiteral("节假日: %1, %2").arg(note, meaning_of(note)));
        }
    main_object->daily_schedule_label->setText(list.text);
    show_note(main_object, list.notes);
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
    // The answer is about the days asked for, whenever it comes.
    const QDate first = clock_source::now().date();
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
    m->holiday_request = m->services.start(request, m, [m, first](const http_client::Result& result) {
        m->holiday_request = nullptr;
        http_client::Response response;
        std::exception_ptr failure;
        try {
            response = result.value();
        } catch (...) {
            failure = std::current_exception();
        }
        // The answer is parsed on a worker thread.
        worker_answer::prepare_outcome(
            m,
            [response, failure] {
                if (failure)
                    std::rethrow_exception(failure);
                return get_content_api_info::holiday_days_from_answer(response);
            },
            [m, first](const worker_answer::Outcome<QList<HolidayDay>>& answer) {
                m->holiday_list_shown = true;
                try {
                    const QList<HolidayDay>& days = answer.get();
                    QStringList kinds;
                    for (const HolidayDay& day : days)
                        kinds << shown_line::cut(day.kind, max_kind_chars);
                    m->day_kinds->set_service_answers(first, kinds);
                    m->daily_schedule_label->setText(holiday_list_text(days));
                    show_note(m, {});
                    m->info_logger->info(QStringLiteral("倒计时更新完成"));
                    return;
                } catch (const std::exception& e) {
                    m->info_logger->error(QString::fromUtf8(e.what()));
                }
                show_table_list(m);
            });
    });
}

void follow_day_kinds(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    QObject::connect(m->day_kinds, &DayKinds::changed, m, [m] {
        if (building_table_list || m->holiday_request || !m->holiday_list_shown)
            return;
        if (m->day_kinds->kind_of(clock_source::now().date()).source == DaySource::service)
            return;
        show_table_list(m);
    });
}

}  // namespace update_info
