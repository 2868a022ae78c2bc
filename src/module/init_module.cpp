#include "module/init_module.h"

#include <QDBusConnection>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTimer>
#include <exception>
#include <vector>

#include "appearance/appearance.h"
#include "config/display_setting.h"
#include "config/json_file.h"
#include "config/service_settings.h"
#include "module/card_table.h"
#include "module/click_connect.h"
#include "module/drink_reminders.h"
#include "module/holiday_years.h"
#include "module/panel_fit.h"
#include "module/panel_look.h"
#include "module/personal_dates_panel.h"
#include "module/service_hints.h"
#include "module/update_info.h"
#include "my_pyqt_form.h"
#include "platform/xml_handles.h"
#include "util/logger.h"
#include "util/resolution_util.h"
#include "util/worker_answer.h"

namespace {

void open_log(MyPyQtForm* main_object)
{
    const QString log_path = QDir::current().filePath(QStringLiteral("log.log"));
    const bool turned_over = Logger::turn_over(log_path);
    main_object->info_logger = std::make_unique<Logger>(log_path, Logger::ERROR, Logger::DEBUG);
    if (!turned_over)
        main_object->info_logger->error(QStringLiteral("日志文件 %1 过大, 但无法改名为 log.log.1").arg(log_path));
    main_object->info_logger->info(main_object->app_name + QStringLiteral("启动中..."));
    // The settings files report what they cannot read (and where they moved it) in the same log.
    json_file::set_error_log([main_object](const QString& line) { main_object->info_logger->error(line); });
    // A write cut short by a kill leaves its temporary file beside the settings file it was to replace.
    for (const QString& leftover : json_file::remove_leftover_temporaries())
        main_object->info_logger->info(QStringLiteral("已删除未写完的临时文件 %1").arg(leftover));
    // The service addresses a user can set: the file is made with the defaults on the first start.
    service_settings::ensure_file();
    // The settings files live in config/; a first start creates the folder.
    if (!QDir::current().mkpath(QStringLiteral("config")))
        main_object->info_logger->error(QStringLiteral("无法创建文件夹 %1").arg(QDir::current().filePath("config")));
}

void place_cards(MyPyQtForm* m)
{
    // Every card made and hidden (the Looking and Reading buttons keep their places when the card area
    // is shorter than they need: the card scrolls), the folder cards' buttons made.
    card_table::make_all(m);
    // Until a card is chosen the card area says what shows there (show_change clears it).
    QFont hint = m->push_button_info->font();
    hint.setPointSize(9);
    m->push_button_info->setFont(hint);
    m->push_button_info->setText(
        QStringLiteral("点击上方的 微博热搜、60秒读世界、Looking 或 Reading,\n内容在这里显示"));
    // Into the card area, at the size the panel's height leaves it (full: the browser at 20, 500,
    // 361 x 511, the three areas at 18, 495, 364 x 520).
    panel_fit::fit(m);
}

// The five weather slots. The icon sheets they are cut from are decoded only while the strip is
// filled (update_info): kept whole, they would hold 5 MB for five small icons.
void set_up_weather_slots(MyPyQtForm* m)
{
    m->weather_list = {
        {m->weather_image_label_1, m->weather_info_label_1, m->weather_temp_label_1},
        {m->weather_image_label_2, m->weather_info_label_2, m->weather_temp_label_2},
        {m->weather_image_label_3, m->weather_info_label_3, m->weather_temp_label_3},
        {m->weather_image_label_4, m->weather_info_label_4, m->weather_temp_label_4},
        {m->weather_image_label_5, m->weather_info_label_5, m->weather_temp_label_5},
    };
    // Under the county name, right of today's temperature, above the line.
    m->weather_label = new QLabel(m->panel_content);
    m->weather_label->setObjectName(QStringLiteral("weather_label"));
    m->weather_label->setGeometry(196, 146, 180, 15);
    QFont font(QStringLiteral("思源黑体"));
    font.setPointSize(8);
    m->weather_label->setFont(font);
    m->weather_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m->weather_label->setStyleSheet(QStringLiteral("color: rgb(90, 90, 90);"));
    m->weather_label->raise();
    m->weather_label->show();
    update_info::clear_weather_strip(m);
}

// Under the holiday list, inside its card: the line that says which year's arrangement the program lacks.
void set_up_holiday_note(MyPyQtForm* m)
{
    m->holiday_note_label = new QLabel(m->panel_content);
    m->holiday_note_label->setObjectName(QStringLiteral("holiday_note_label"));
    m->holiday_note_label->setGeometry(212, 413, 168, 17);
    QFont font(QStringLiteral("思源黑体"));
    font.setPointSize(8);
    m->holiday_note_label->setFont(font);
    m->holiday_note_label->setAlignment(Qt::AlignCenter);
    m->holiday_note_label->setStyleSheet(QStringLiteral("color: rgb(150, 80, 0);"));
    m->holiday_note_label->setTextFormat(Qt::PlainText);
    m->holiday_note_label->raise();
    m->holiday_note_label->hide();
    update_info::follow_day_kinds(m);
}

// The labels that show what a service sent (forecast texts, the county name read back with a stored
// forecast, the holiday list) show it as it is: text that looks like markup is not rendered, and names no
// picture for the label to load.
void show_outside_text_as_is(MyPyQtForm* m)
{
    for (const WeatherSlot& slot : m->weather_list)
        for (QLabel* label : {slot.info, slot.temp})
            label->setTextFormat(Qt::PlainText);
    for (QLabel* label :
         std::initializer_list<QLabel*>{m->weather_position_label, m->weather_label, m->daily_schedule_label})
        label->setTextFormat(Qt::PlainText);
}

void add_shadows(MyPyQtForm* m)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m->label, m->label_5, m->push_button_schedule,
                                                      m->push_button_60s_news, m->push_button_weibo_info}) {
        auto* shadow = new QGraphicsDropShadowEffect(w);
        shadow->setOffset(0, 0);
        shadow->setBlurRadius(5);
        shadow->setColor(panel_look::shadow_color(look::current()));
        w->setGraphicsEffect(shadow);
    }
}

// A start-up step that fails (an unreadable settings file, say) is logged and start-up goes on.
template <typename Step>
void guarded(MyPyQtForm* m, Step step)
{
    try {
        step();
    } catch (const std::exception& e) {
        m->info_logger->error(QString::fromUtf8(e.what()));
    }
}

// The start-up after the parked panel and its tray icon, in order: the yearly holiday files, the first
// requests, the buttons, the drinking state. Each step takes a few milliseconds at most (the requests
// are started, not waited for).
using Step = void (*)(MyPyQtForm*);
const std::vector<Step>& later_steps()
{
    static const std::vector<Step> steps{
        // The kept yearly holiday files before the holiday list, which reads the kinds of days; the
        // day's downloads are requested here.
        [](MyPyQtForm* m) { guarded(m, [m] { holiday_years::start(m); }); },
        // The user's own dates, for the month view and their reminders.
        [](MyPyQtForm* m) { guarded(m, [m] { personal_dates_panel::start(m); }); },
        // Both are requested here and filled in when their answers come, after the event loop has started.
        [](MyPyQtForm* m) { guarded(m, [m] { m->update_weather_info(); }); },
        [](MyPyQtForm* m) { m->update_count_down_list_by_api(); },
        [](MyPyQtForm* m) {
            click_connect(m);
            add_shadows(m);
            m->weibo_text_browser->setOpenLinks(false);
            m->weibo_text_browser->setOpenExternalLinks(false);
            m->weibo_text_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m->weibo_text_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Each service address left empty is told before start-up ends, where a person reads first.
            guarded(m, [m] {
                for (const QString& line : service_hints::empty_address_lines())
                    m->info_logger->info(line);
            });
            m->info_logger->info(m->app_name + QStringLiteral("启动完成"));
        },
        [](MyPyQtForm* m) {
            guarded(m, [m] { m->init_config(); });
            drink_reminders::start(m);
        },
        [](MyPyQtForm* m) {
            // The icon shows by itself once a tray turns up; until then only Alt+1 (or, where the desktop
            // keeps keys from the panel, a start with --toggle) reaches the panel. (In a Wayland session
            // the icon is made only when a tray comes, and Qt is not asked before.)
            if (!m->tray_icon || !QSystemTrayIcon::isSystemTrayAvailable())
                m->info_logger->error(
                    QStringLiteral("系统托盘不可用: 托盘出现后图标会自动显示, "
                                   "在此之前请用Alt+1或 vantor-desktop-tool --toggle 打开面板"));
            service_hints::refresh(m);
        },
    };
    return steps;
}

// Runs the steps one a turn of the event loop, from a zero timer (a timer's event comes only from the
// running loop, never from the posted events a show delivers), so that the panel paints, slides and
// answers in between. A panel that has begun to quit runs no more of them.
void run_in_pieces(MyPyQtForm* m)
{
    auto* timer = new QTimer(m);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, m, [m, timer, next = size_t(0)]() mutable {
        if (worker_answer::ended_for(m) || next >= later_steps().size()) {
            timer->deleteLater();
            timer->stop();
            return;
        }
        guarded(m, [m, next] { later_steps()[next](m); });
        ++next;
    });
    timer->start();
}

}  // namespace

// The look and the monitor chosen in 显示设置: the panel shows in that look and docks on that monitor
// from the start, and follows changes of the desktop's colour scheme and of the screens.
void set_up_display(MyPyQtForm* m)
{
    DisplaySetting display;
    try {
        display = get_display_setting();
    } catch (const std::exception& e) {
        m->info_logger->error(QString::fromUtf8(e.what()));
    }
    m->screen_choice = display.screen;
    m->appearance = new Appearance(QDBusConnection::sessionBus(), m);
    QObject::connect(m->appearance, &Appearance::changed, m, [m](look::Scheme scheme) {
        panel_look::apply(m);
        m->info_logger->info(QStringLiteral("外观: %1 (%2)")
                                 .arg(scheme == look::Scheme::dark ? QStringLiteral("深色") : QStringLiteral("浅色"),
                                      m->appearance->source()));
    });
    QObject::connect(m->appearance, &Appearance::portal_unavailable, m, [m](const QString& reason) {
        m->info_logger->info(QStringLiteral("%1: 跟随系统时按系统调色板的明暗").arg(reason));
    });
    m->appearance->start(display.appearance);
    remeasure_screen(m);
    follow_screens(m);
    if (!m->dock_screen_found)
        m->info_logger->info(QStringLiteral("显示器 %1 不在, 面板显示在主显示器 %2; 它回来时面板回到它上面")
                                 .arg(m->screen_choice, m->dock_screen));
}

void init_module(MyPyQtForm* main_object, bool in_pieces)
{
    MyPyQtForm* m = main_object;
    // Pages are parsed on worker threads (util/worker_answer).
    xml_handles::prepare_for_threads();
    open_log(m);
    place_cards(m);
    // The parked panel as it shows: the clock's threads running, its date block filled, its weather slots
    // and holiday note made, in its look, on its monitor.
    m->start_thread_list();
    m->info_logger->info(m->app_name + QStringLiteral("线程启动完成"));
    guarded(m, [m] { m->update_date_and_time_model(true); });
    set_up_weather_slots(m);
    set_up_holiday_note(m);
    set_up_display(m);
    show_outside_text_as_is(m);
    out_animation(m);
    if (!in_pieces) {
        for (Step step : later_steps())
            step(m);
        return;
    }
    run_in_pieces(m);
}
