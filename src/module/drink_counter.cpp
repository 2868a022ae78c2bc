#include "module/drink_counter.h"

#include <QPushButton>
#include <QTimer>
#include <exception>
#include <functional>

#include "config/drinking_config.h"
#include "config/drinking_setting.h"
#include "config/json_file.h"
#include "module/drink_paint.h"
#include "module/panel_drink_count.h"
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

// The count stored for `day`: its first record's, 0 when it has none. Throws when the file cannot be read.
int stored_count(const QDate& day)
{
    const nlohmann::ordered_json records = get_drinking_config();
    const std::string day_text = date_text(day).toStdString();
    for (const auto& record : records) {
        if (record.at("date").get<std::string>() == day_text)
            return record.at("count").get<int>();
    }
    return 0;
}

// Writes the count in memory under its own date.
void store(MyPyQtForm* m)
{
    set_drinking_config(
        nlohmann::ordered_json{{"date", date_text(m->schedule_date).toStdString()}, {"count", m->schedule}});
    m->schedule_unsaved = false;
}

// The buttons are slots: a failed store is reported here, and the count stays in memory for the next
// store (the minute tick, or the next click) to save. The box says so: the click has been counted, and
// a person who clicked again "to try again" would count the cup twice.
enum class Change { added, removed, reset, restored };

void change_and_store(MyPyQtForm* m, const std::function<int(int)>& change, Change what)
{
    enter_day(m, clock_source::now().date());
    const int changed = qBound(0, change(m->schedule), max_cups);
    if (changed != m->schedule) {
        m->schedule = changed;
        m->schedule_unsaved = true;
    }
    m->refresh_drink_card();
    panel_drink_count::tell_changed(m, what == Change::added);
    try {
        store(m);
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        const QString done = what == Change::added ? QStringLiteral("这一杯已计入(今天第%1杯)").arg(m->schedule)
                             : what == Change::removed ? QStringLiteral("已撤销一杯(今天第%1杯)").arg(m->schedule)
                             : what == Change::restored ? QStringLiteral("清零已撤销(今天第%1杯)").arg(m->schedule)
                                                        : QStringLiteral("今天的杯数已清零");
        log_error(m, QStringLiteral("保存喝水记录失败,错误信息:%1").arg(reason));
        message_box::error(m, QStringLiteral("错误信息"),
                           QStringLiteral("%1,但喝水记录没能保存:%2\n\n"
                                          "今天的杯数已记在面板里,不必重按。腾出空间后,它会在每分钟的自动保存"
                                          "或下一次按＋/〇时写入记录。")
                               .arg(done, reason));
    }
}

// What the last reset wiped, kept with the panel until it is taken back or the day is over.
class WipedCount : public QObject {
public:
    explicit WipedCount(QObject* panel) : QObject(panel) { setObjectName(QStringLiteral("drink_wiped_count")); }
    QDate date;
    int count = 0;
};

WipedCount* wiped_count(MyPyQtForm* m)
{
    auto* wiped = m->findChild<WipedCount*>(QStringLiteral("drink_wiped_count"), Qt::FindDirectChildrenOnly);
    return wiped ? wiped : new WipedCount(m);
}

// The 撤销 beside the ring, in the card's corner: shown after a reset for a few seconds, a single shot of
// its own timer (nothing wakes the panel while it is hidden).
QPushButton* undo_button(MyPyQtForm* m)
{
    QWidget* card = m->panel_content ? m->panel_content : static_cast<QWidget*>(m);
    auto* button = card->findChild<QPushButton*>(QStringLiteral("push_button_undo_reset"));
    if (button)
        return button;
    button = new QPushButton(QStringLiteral("撤销"), card);
    button->setObjectName(QStringLiteral("push_button_undo_reset"));
    button->setAccessibleName(QStringLiteral("撤销清零"));
    button->setToolTip(QStringLiteral("撤销清零: 恢复清零前的杯数"));
    QFont font = button->font();
    font.setPointSize(9);
    button->setFont(font);
    // In the card's top right corner, clear of the ring and of ＋ and 〇.
    const QRect drink_card = drink_paint::card_rect;
    button->setGeometry(drink_card.right() - 48, drink_card.top() + 5, 44, 22);
    auto* hide = new QTimer(button);
    hide->setObjectName(QStringLiteral("undo_reset_timer"));
    hide->setSingleShot(true);
    QObject::connect(hide, &QTimer::timeout, button, &QWidget::hide);
    QObject::connect(button, &QPushButton::clicked, m, [m] { undo_reset(m); });
    button->hide();
    return button;
}

void load_setting(MyPyQtForm* m)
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
}

}  // namespace

void enter_day(MyPyQtForm* main_object, const QDate& day)
{
    MyPyQtForm* m = main_object;
    if (m->schedule_date == day)
        return;
    if (m->schedule_unsaved && m->schedule_date.isValid()) {
        try {
            store(m);
        } catch (const std::exception& e) {
            log_error(m, QStringLiteral("保存%1的喝水记录失败(%2杯未能保存),错误信息:%3")
                             .arg(date_text(m->schedule_date))
                             .arg(m->schedule)
                             .arg(QString::fromUtf8(e.what())));
        }
    }
    int count = 0;
    try {
        count = stored_count(day);
    } catch (const std::exception& e) {
        log_error(m, QString::fromUtf8(e.what()));
    }
    m->schedule = count;
    m->schedule_date = day;
    m->schedule_unsaved = false;
    panel_drink_count::tell_changed(m);
}

void init_config(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    load_setting(m);
    const QDate today = clock_source::now().date();
    // Read anew (the settings window saved, the file may have been put back by hand), unless the count
    // in memory is not stored yet: that one is newer than the file's (and another day's is stored first).
    if (!m->schedule_unsaved)
        m->schedule_date = QDate();
    enter_day(m, today);
    m->refresh_drink_card();
    panel_drink_count::tell_changed(m);
}

void add_cup(MyPyQtForm* main_object)
{
    change_and_store(
        main_object, [](int count) { return count + 1; }, Change::added);
}

void remove_cup(MyPyQtForm* main_object)
{
    change_and_store(
        main_object, [](int count) { return count - 1; }, Change::removed);
}

void reset_cups(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    enter_day(m, clock_source::now().date());
    const int before = m->schedule;
    const QDate day = m->schedule_date;
    change_and_store(
        m, [](int) { return 0; }, Change::reset);
    if (before == 0)
        return;
    WipedCount* wiped = wiped_count(m);
    wiped->date = day;
    wiped->count = before;
    QPushButton* button = undo_button(m);
    button->show();
    button->raise();
    button->findChild<QTimer*>(QStringLiteral("undo_reset_timer"))->start(undo_shown_ms);
}

bool can_undo_reset(MyPyQtForm* main_object)
{
    const WipedCount* wiped = wiped_count(main_object);
    return wiped->count > 0 && wiped->date == clock_source::now().date();
}

void undo_reset(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    if (QPushButton* button = (m->panel_content ? m->panel_content : static_cast<QWidget*>(m))
                                  ->findChild<QPushButton*>(QStringLiteral("push_button_undo_reset")))
        button->hide();
    if (!can_undo_reset(m))
        return;
    WipedCount* wiped = wiped_count(m);
    const int count = wiped->count;
    wiped->count = 0;
    change_and_store(
        m, [count](int now) { return now + count; }, Change::restored);
}

void store_today(MyPyQtForm* main_object)
{
    enter_day(main_object, clock_source::now().date());
    main_object->refresh_drink_card();
    store(main_object);
}

}  // namespace drink_counter
