#include "module/drink_counter.h"

#include <QDate>
#include <exception>

#include "config/drinking_config.h"
#include "config/drinking_setting.h"
#include "config/json_file.h"
#include "module/drink_reminders.h"
#include "my_pyqt_form.h"
#include "platform/clock.h"
#include "platform/json_value.h"
#include "util/logger.h"
#include "widgets/message_box.h"

namespace drink_counter {
namespace {

QString date_text(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

void log_error(MyPyQtForm* m, const QString& message)
{
    if (m->info_logger)
        m->info_logger->error(message);
    else
        json_file::log_error(message);
}

// The count in memory belongs to schedule_date. On another day it is not today's count: today starts
// from 0, and the earlier day keeps the count last stored for it.
QDate roll_over_to_today(MyPyQtForm* m)
{
    const QDate today = clock_source::now().date();
    if (m->schedule_date != today) {
        m->schedule = 0;
        m->schedule_date = today;
    }
    return today;
}

void store(MyPyQtForm* m, const QDate& day)
{
    set_drinking_config(nlohmann::ordered_json{{"date", date_text(day).toStdString()}, {"count", m->schedule}});
}

// The buttons are slots: a failed store is reported here, and the count stays in memory for the next
// store (the minute tick, or the next click) to save. The box says so: the click has been counted, and
// a person who clicked again "to try again" would count the cup twice.
enum class Change { added, removed, reset };

template <typename Step>
void change_and_store(MyPyQtForm* m, Step change, Change what)
{
    const QDate today = roll_over_to_today(m);
    change();
    m->refresh_drink_card();
    try {
        store(m, today);
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        const QString done = what == Change::added ? QStringLiteral("这一杯已计入(今天第%1杯)").arg(m->schedule)
                             : what == Change::removed ? QStringLiteral("已撤销一杯(今天第%1杯)").arg(m->schedule)
                                                       : QStringLiteral("今天的杯数已清零");
        log_error(m, QStringLiteral("保存喝水记录失败,错误信息:%1").arg(reason));
        message_box::error(m, QStringLiteral("错误信息"),
                           QStringLiteral("%1,但喝水记录没能保存:%2\n\n"
                                          "今天的杯数已记在面板里,不必重按。腾出空间后,它会在每分钟的自动保存"
                                          "或下一次按＋/〇时写入记录。")
                               .arg(done, reason));
    }
}

void load_config(MyPyQtForm* m)
{
    // The target and mode, and today's count, are read independently: a broken settings file must not
    // keep today's count from being restored (a later store would put a wrong count over it).
    try {
        const nlohmann::ordered_json setting = get_drinking_setting();
        if (const auto target = drinking_count_value(setting.at("drinking_count")))
            m->drinking_count = *target;
        m->view_message = json_value::text_of(setting.at("view_message"));
    } catch (const std::exception& e) {
        log_error(m, QString::fromUtf8(e.what()));
    }

    try {
        const nlohmann::ordered_json records = get_drinking_config();
        const QDate today = clock_source::now().date();
        const std::string today_text = date_text(today).toStdString();
        for (const auto& record : records) {
            if (record.at("date").get<std::string>() == today_text) {
                m->schedule = qMax(0, record.at("count").get<int>());
                m->schedule_date = today;
                return;
            }
        }
        // No record for today. At start-up the count in memory is the initial 0, which is today's; later
        // (after the settings window saved) it keeps the day it was counted on.
        if (!m->schedule_date.isValid())
            m->schedule_date = today;
    } catch (const std::exception& e) {
        log_error(m, QString::fromUtf8(e.what()));
    }
}

}  // namespace

void init_config(MyPyQtForm* main_object)
{
    load_config(main_object);
    main_object->refresh_drink_card();
}

void add_cup(MyPyQtForm* main_object)
{
    change_and_store(
        main_object, [main_object] { ++main_object->schedule; }, Change::added);
    // The reminder's interval starts again at a cup.
    drink_reminders::cup_counted(main_object);
}

void remove_cup(MyPyQtForm* main_object)
{
    change_and_store(
        main_object, [main_object] { main_object->schedule = qMax(0, main_object->schedule - 1); }, Change::removed);
}

void reset_cups(MyPyQtForm* main_object)
{
    change_and_store(
        main_object, [main_object] { main_object->schedule = 0; }, Change::reset);
}

void store_today(MyPyQtForm* main_object)
{
    const QDate today = roll_over_to_today(main_object);
    main_object->refresh_drink_card();
    store(main_object, today);
}

}  // namespace drink_counter
