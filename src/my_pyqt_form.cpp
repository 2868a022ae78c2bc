#include "my_pyqt_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDialog>
#include <QPaintEvent>
#include <QPixmapCache>
#include <QRegion>
#include <QScrollArea>
#include <QSequentialAnimationGroup>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <QX11Info>
#include <QtMath>
#include <exception>

#include "appearance/appearance.h"
#include "calendar/day_kinds.h"
#include "calendar/personal_date_book.h"
#include "city.h"
#include "config/display_setting.h"
#include "config/json_file.h"
#include "display_settings/display_settings_window.h"
#include "drink_reminder/reminder_notice.h"
#include "holiday_import/holiday_import_window.h"
#include "module/content_cards.h"
#include "module/drink_counter.h"
#include "module/drink_paint.h"
#include "module/drink_reminders.h"
#include "module/holiday_years.h"
#include "module/icon_tool.h"
#include "module/init_module.h"
#include "module/panel_fit.h"
#include "module/personal_dates_panel.h"
#include "module/service_hints.h"
#include "module/update_info.h"
#include "month_view/month_view.h"
#include "my_pyqt/panel_content.h"
#include "personal_dates/personal_dates_window.h"
#include "platform/clock.h"
#include "platform/compositor_focus_watch.h"
#include "platform/desktop_notifications.h"
#include "platform/global_shortcut_portal.h"
#include "platform/gnome_focus_extension.h"
#include "platform/kwin_focus_script.h"
#include "platform/quit_deadline.h"
#include "platform/window_system.h"
#include "platform/x11_active_window_watch.h"
#include "platform/x11_hotkey_grab.h"
#include "platform/x11_notification_stacking.h"
#include "record.h"
#include "setting.h"
#include "thread_list/keyboard_thread.h"
#include "thread_list/time_thread.h"
#include "util/logger.h"
#include "util/resolution_util.h"
#include "util/show_image_util.h"
#include "util/thread_util.h"
#include "util/worker_answer.h"
#include "widgets/message_box.h"

namespace {
constexpr int panel_width = 400;

const QString update_text = QStringLiteral(
    "版本:\n"
    "\n"
    "V1.0.0: 初始版本\n"
    "V1.1.0: 增加常用按钮，用来复制时间段\n"
    "V1.1.1: 定期刷新日期\n"
    "V1.2.0: 下方【摸鱼人日历】卡片单击可以弹出查看大图\n"
    "V1.3.0: 替换倒计时模块为喝水记录模块、美化下方卡片\n"
    "\n"
    "V2.0.0\n"
    "增加更新记录菜单\n"
    "增加喝水设置功能\n"
    "增加喝水记录功能，喝水现在可以自动保存，零点重新计数\n"
    "去除【摸鱼人日历】卡片\n"
    "Looking卡片新增: 摸鱼人日历、必应每日一图\n"
    "Reading卡片新增: 历史上的今天|生活小窍门|脑筋急转弯|彩虹屁|心语|毒鸡汤|土味情话\n"
    "\n"
    "V2.0.1: Reading卡片修改：历史上的今天调整展示、优化隐藏状态下性能问题\n"
    "V2.0.2: 修复节假日报错的问题\n"
    "V2.0.3: 部分操作错误时进行弹窗，不再卡退；60秒读懂世界新加一个源，第一个源失败自动使用第二个源\n"
    "V2.0.4: 雨天换成蓝色的图标做提示\n"
    "V2.1.0: 天气可以选择城市（之前是写死）\n"
    "V2.1.1: 增加说明菜单\n"
    "\n"
    "计划: 增加快捷键设置菜单、修改弹出框样式\n"
    "\n"
    "V2.1.1 还新增了:\n"
    "月历: 点击日期或托盘菜单【月历】打开，有农历、节气、节日和休/班，周数按周一所在的周计\n"
    "喝水提醒: 在【喝水设置】里设置间隔、时段和是否只在工作日，托盘菜单【喝水提醒】随时开关\n"
    "清零可以撤销: 〇或清零之后，圆环旁的【撤销】或右键菜单【撤销清零】找回原来的杯数\n"
    "显示设置: 外观可选跟随系统、浅色、深色，可选面板停靠的显示器，可勾选登录时启动\n"
    "服务设置: 各服务的地址在这里填写，【检查】可以先试一下能不能用\n"
    "深色外观: 桌面是深色时自动使用，也可以在【显示设置】里选\n");

const QString about_text = QStringLiteral(
    "说明：\n"
    "1. 可以将托盘区小图标拖到任务栏，然后点击小图标可以隐藏和展示\n"
    "2. 使用快捷键Alt+1可以隐藏和展示\n"
    "3. 点击日期打开月历；右键点击喝水圆环可以撤销一杯、清零和撤销清零\n"
    "4. 托盘菜单【服务设置】里填好各服务的地址，下方的内容按钮才能使用\n"
    "5. 各桌面上打开面板:\n"
    "   KDE Plasma、UKUI、Xfce: 点击托盘图标，或按Alt+1\n"
    "   GNOME: 装上AppIndicator扩展才有托盘图标；Wayland下Alt+1到不了面板时，"
    "在 设置→键盘→自定义快捷键 把命令 vantor-desktop-tool --toggle 设为Alt+1\n"
    "   sway等平铺窗口管理器: 在配置里绑定 vantor-desktop-tool --toggle，"
    "例如 bindsym Mod1+1 exec vantor-desktop-tool --toggle\n"
    "6. 显示设置里勾选【登录时启动】，以后登录时面板自动启动\n");

}  // namespace

MyPyQtForm::MyPyQtForm(QWidget* parent, bool start_in_pieces, PanelServices panel_services)
    : FramelessWindow(parent), services(std::move(panel_services))
{
    titleBar->raise();
    titleBar->minBtn->close();
    titleBar->maxBtn->close();
    titleBar->closeBtn->hide();
    // The panel is docked: its hidden title bar must not drag it away from the screen edge.
    titleBar->setAttribute(Qt::WA_TransparentForMouseEvents);

    // An undecorated window without a taskbar button that stays above ordinary windows. Window managers
    // keep managed windows on screen, so the parked position beyond the right edge is only reachable for
    // a window they do not manage; such a window takes focus itself when activated.
    Qt::WindowFlags flags = Qt::SplashScreen | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint;
    if (window_system::is_x11())
        flags |= Qt::X11BypassWindowManagerHint;
    setWindowFlags(flags);

    set_icon(this);
    set_tray_icon(this);
    // The layout's widgets on a content widget in a scroll area that fills the panel: where the work
    // area is too short for the layout, the card area shrinks and then the whole panel scrolls
    // (module/panel_fit). Both are see-through: the panel's tint shows behind the cards.
    panel_scroll = new QScrollArea(this);
    panel_scroll->setObjectName(QStringLiteral("panel_scroll"));
    panel_scroll->setFrameShape(QFrame::NoFrame);
    panel_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    panel_scroll->viewport()->setAutoFillBackground(false);
    panel_scroll->setAutoFillBackground(false);
    auto* content = new PanelContent();
    panel_content = content;
    setupUi(panel_content);
    panel_content->setObjectName(QStringLiteral("panel_content"));
    panel_content->setAutoFillBackground(false);
    content->paint_beneath = [this](QPaintEvent* event) {
        if (show_form)
            drink_paint::paintEvent(this, event);
    };
    panel_scroll->setWidget(panel_content);
    titleBar->raise();
    day_kinds = new DayKinds(this);
    personal_date_book = new PersonalDateBook(this);
    // The two flat buttons have a transparent background; Qt's Fusion style (the Linux default) then
    // paints their bevel black. Without a border of their own they look as on other desktops. (On the
    // buttons themselves: a style sheet on the panel would put every widget of it under the slower
    // style-sheet style.)
    for (QPushButton* flat : {label_add, push_button_restart})
        flat->setStyleSheet(flat->styleSheet() + QStringLiteral("border: none;"));
    // The clock changes every second over the white clock card: painting its own white background
    // spares repainting the card and its shadow beneath it each time.
    QPalette clock_palette = time_label->palette();
    clock_palette.setColor(QPalette::Window, Qt::white);
    time_label->setPalette(clock_palette);
    time_label->setAutoFillBackground(true);
    // Its size is fixed: a new text then asks nothing of the panel's geometry.
    time_label->setFixedSize(time_label->size());
    // The county name keeps its right edge and may take the weather card's free space left of it, above
    // the time of a kept forecast: the longest names ("乌鲁木齐牧试站") fit whole.
    weather_position_label->set_room(QRect(250, 114, 110, 32), Qt::AlignRight | Qt::AlignBottom);
    setWindowTitle(app_name);
    resize(panel_width, 1032);
    init_resolution(this);
    place_panel(this, dock_in_rect.x());
    qApp->installEventFilter(this);
    init_module(this, start_in_pieces);
}

MyPyQtForm::~MyPyQtForm() { json_file::set_error_log({}); }

void MyPyQtForm::show_hide_form(int click_button)
{
    if (click_button == QSystemTrayIcon::Context)
        return;
    // Fully out and at rest: a slide that has just started has not moved the panel yet.
    if (!show_form && !sliding()) {
        slide_in_active();
    } else if ((compositor_keeps_focus_ || !isActiveWindow()) && show_form && !sliding()) {
        // Where the panel does not have the keyboard (a Wayland session, or a window manager that
        // kept it), no loss of activation follows a second click on the icon: the click itself takes
        // the panel out.
        slide_out();
    }
}

bool MyPyQtForm::sliding() const { return group && group->state() == QAbstractAnimation::Running; }

void MyPyQtForm::bring_in()
{
    // Also while the panel slides out, as at the end of its start-up.
    if (!show_form)
        slide_in_active();
}

void MyPyQtForm::slide_in_active()
{
    if (focus_watch_)
        focus_watch_->ask_free_areas();
    if (kwin_focus_)
        kwin_focus_->panel_came_in(qRound(dock_in_rect.x() * devicePixelRatioF()));
    if (gnome_focus_)
        gnome_focus_->panel_came_in();
    // The time of the request as the X server counts it now. A request for the keyboard is granted
    // only when it is no older than the last change of focus: a tray click that arrives over the
    // session bus (StatusNotifierItem Activate), a --show or an Alt+1 brings no X event of its own, and
    // the time of the last event the program saw is older than the focus a click into another window
    // gave that window. With it the request is refused, and the panel comes in without the keyboard.
    if (window_system::is_x11()) {
        slide_in_press_time_ = quint32(QX11Info::getTimestamp());
        QX11Info::setAppTime(slide_in_press_time_);
        QX11Info::setAppUserTime(slide_in_press_time_);
    }
    in_animation(this);
    raise();
    if (notification_stacking_)
        notification_stacking_->follow(native_window());
    // In a Wayland session the compositor decides who has the keyboard: the X server's focus that the
    // panel would take is given back at once to the window the compositor chose, and the panel,
    // deactivated, would slide out again as soon as it came in. It comes in as on Alt+1 there; where
    // a compositor does let it have the keyboard, losing it slides the panel out (event).
    if (!compositor_keeps_focus_)
        take_focus();
    wake_clock();
}

void MyPyQtForm::command_requested(SingleInstance::Request request)
{
    switch (request) {
        case SingleInstance::Request::toggle:
            if (show_form)
                slide_out();
            else
                bring_in();
            break;
        case SingleInstance::Request::hide:
            if (show_form)
                slide_out();
            break;
        case SingleInstance::Request::activate:
        case SingleInstance::Request::show:
            bring_in();
            break;
    }
}

void MyPyQtForm::slide_out()
{
    if (isActiveWindow())
        give_up_focus(std::nullopt);
    out_animation(this);
    refresh_drink_card();
}

void MyPyQtForm::keyboard_active(const QString&)
{
    // Where the desktop binds the shortcut, it is the desktop's: one press toggles once.
    if (desktop_binds_hotkey_ || !listener_toggles_)
        return;
    toggle_with_keyboard();
}

void MyPyQtForm::toggle_with_keyboard()
{
    if (show_form)
        slide_out();
    else
        slide_in_active();
}

void MyPyQtForm::pointer_pressed(const QPoint& root, int button, quint32 time)
{
    const QPoint at = window_system::to_logical(root);
    // X server times wrap around after 49 days: "not after" is a signed difference.
    const bool brought_it_in = qint32(time - slide_in_press_time_) <= 0;
    if (!show_form || brought_it_in || frameGeometry().contains(at))
        return;
    // A press on a window of our own (the tray icon, its menu) is handled by that window: a right click
    // on the icon opens the menu, which must keep the keyboard until it closes (tray_menu_closed).
    // Without the keyboard (a window manager kept it) the press still takes the panel out.
    const QWidget* own = QApplication::widgetAt(at);
    if (!isActiveWindow()) {
        // Nothing to give back.
    } else if (!own) {
        give_up_focus(root);
    } else if (button == Qt::LeftButton) {
        give_up_focus(std::nullopt);
    }
    out_animation(this);
    refresh_drink_card();
}

void MyPyQtForm::tray_menu_closed()
{
    // After the menu has gone: as it closes, Qt gives the keyboard back to the window it came from.
    QTimer::singleShot(0, this, [this] {
        if (!show_form && isActiveWindow())
            give_up_focus(std::nullopt);
    });
}

window_system::WindowId MyPyQtForm::native_window() const
{
    return windowHandle() && windowHandle()->handle() ? windowHandle()->winId() : winId();
}

std::optional<QRect> MyPyQtForm::tray_icon_rect() const
{
    if (!tray_icon || !tray_icon->isVisible())
        return std::nullopt;
    const QRect logical = tray_icon->geometry();
    if (logical.isEmpty())
        return std::nullopt;
    const QPoint corner = window_system::to_physical(logical.topLeft());
    const QPoint far = window_system::to_physical(logical.bottomRight() + QPoint(1, 1));
    return QRect(corner, far - QPoint(1, 1));
}

void MyPyQtForm::fit_to_height() { panel_fit::fit(this); }

void MyPyQtForm::tell_about_screens(const QString& text)
{
    if (info_logger)
        info_logger->info(text);
    if (tray_icon && tray_icon->isVisible())
        tray_icon->showMessage(app_name, text);
}

void MyPyQtForm::take_focus()
{
    // Asked of the window system, not of Qt, which learns of a focus change only later: the window the
    // keyboard would go back to is the last one active that is not the panel.
    if (window_system::is_x11()) {
        if (const window_system::WindowId active = window_system::active_window(native_window()))
            focus_before_ = active;
        // Qt asks for the keyboard with the time of the last event it saw, which may be older than
        // the focus another window was given since: the server's time now is never refused.
        QX11Info::setAppTime(quint32(QX11Info::getTimestamp()));
    }
    activateWindow();
}

void MyPyQtForm::give_up_focus(std::optional<QPoint> physical_press)
{
    if (window_system::is_x11() && !compositor_keeps_focus_)
        window_system::hand_focus_back(physical_press, focus_before_, native_window());
}

void MyPyQtForm::other_window_shown(QWidget* window)
{
    // Menus, tooltips and the tray icon's own window are not windows of their own to a person.
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
        return;
    if (show_form) {
        // The panel stands above every managed window: it steps back at once, before its slide.
        lower();
        out_animation(this);
        refresh_drink_card();
    }
    window->raise();
    window->activateWindow();
}

bool MyPyQtForm::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonPress) {
        // A click activates the panel, as it would any window; Alt+1 alone does not. (Not in a Wayland
        // session: there the focus it took would be taken back at once, and would slide it out.)
        if (widget->window() == this && show_form && !isActiveWindow() && !compositor_keeps_focus_)
            take_focus();
    } else if (event->type() == QEvent::Show) {
        if (widget->isWindow() && widget != this)
            other_window_shown(widget);
    }
    return false;
}

bool MyPyQtForm::event(QEvent* event)
{
    if (event->type() == QEvent::Move && !notification_rects_.isEmpty())
        leave_notifications_free();
    if ((event->type() == QEvent::WindowDeactivate || event->type() == QEvent::ActivationChange) &&
        QApplication::activeWindow() != this && show_form) {
        out_animation(this);
        refresh_drink_card();
    }
    return FramelessWindow::event(event);
}

void MyPyQtForm::closeEvent(QCloseEvent* event) { event->ignore(); }

void MyPyQtForm::paintEvent(QPaintEvent* event) { FramelessWindow::paintEvent(event); }

// Opening a small window turns the panel's stay-on-top hint off for the rest of the run.
static void drop_stay_on_top(MyPyQtForm* panel)
{
    panel->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    panel->show();
    // The flags give the panel a new native window, which Qt puts at the rounded logical geometry.
    place_panel(panel, panel->placed_x);
}

void MyPyQtForm::open_city_view()
{
    drop_stay_on_top(this);
    city_win = std::make_unique<CityWindow>();
    // A saved county shows in the weather strip at once.
    connect(city_win.get(), &CityWindow::city_signal, this, &MyPyQtForm::update_weather_info);
    city_win->show();
}

void MyPyQtForm::open_month_view()
{
    drop_stay_on_top(this);
    month_win = std::make_unique<MonthView>(*day_kinds, [] { return clock_source::now().date(); });
    month_win->set_personal_dates(personal_date_book);
    month_win->set_first_weekday(get_display_setting().first_weekday);
    connect(month_win.get(), &MonthView::add_personal_date_requested, this,
            [this](const QDate& day) { personal_dates_panel::open_window(this, day); });
    connect(month_win.get(), &MonthView::import_notice_requested, this,
            [this] { personal_dates_panel::open_import(this); });
    connect(month_win.get(), &MonthView::export_requested, this,
            [this] { personal_dates_panel::export_calendar(this); });
    // Left of where the panel stands in, at the top of the work area of the panel's screen.
    const QRect screen = services.panel_screen(screen_choice).geometry;
    const int in_x = dock_logical_origin.x() + qRound((dock_in_rect.x() - dock_monitor_origin.x()) / dock_scale);
    month_win->place(QRect(screen.x(), desktop_top, in_x + width() - screen.x(), panel_height), in_x);
    month_win->show();
}

void MyPyQtForm::open_personal_dates_view()
{
    drop_stay_on_top(this);
    personal_dates_panel::open_window(this);
}

void MyPyQtForm::open_drinking_setting_view()
{
    drop_stay_on_top(this);
    setting_win = std::make_unique<SettingWindow>();
    connect(setting_win.get(), &SettingWindow::setting_signal, this, &MyPyQtForm::setting_update);
    setting_win->show();
}

void MyPyQtForm::open_drinking_record_view()
{
    drop_stay_on_top(this);
    record_win = std::make_unique<RecordWindow>();
    record_win->show();
}

void MyPyQtForm::open_service_setting_view()
{
    drop_stay_on_top(this);
    service_setting_win = open_service_setting_window([this] {
        service_hints::refresh(this);
        // New addresses count at once rather than at the next scheduled refresh.
        try {
            update_weather_info();
        } catch (const std::exception& e) {
            info_logger->error(QString::fromUtf8(e.what()));
        }
        update_count_down_list_by_api();
        holiday_years::fetch_again(this);
    });
}

void MyPyQtForm::open_display_setting_view()
{
    drop_stay_on_top(this);
    DisplaySetting current;
    current.appearance = appearance->choice();
    current.screen = screen_choice;
    current.first_weekday = get_display_setting().first_weekday;
    const QString system_look =
        QStringLiteral("现在是%1 (%2)")
            .arg(appearance->desktop_scheme() == look::Scheme::dark ? QStringLiteral("深色") : QStringLiteral("浅色"),
                 appearance->desktop_source());
    display_setting_win = std::make_unique<DisplaySettingsWindow>(current, window_system::monitors(), system_look);
    connect(display_setting_win.get(), &DisplaySettingsWindow::chosen, this, [this](const DisplaySetting& chosen) {
        try {
            set_display_setting(chosen);
        } catch (const std::exception& e) {
            message_box::error(this, QStringLiteral("失败"),
                               QStringLiteral("显示设置保存失败: %1").arg(QString::fromUtf8(e.what())));
            return;
        }
        appearance->set_choice(chosen.appearance);
        if (month_win)
            month_win->set_first_weekday(chosen.first_weekday);
        screen_choice = chosen.screen;
        remeasure_screen(this);
        info_logger->info(QStringLiteral("显示设置已保存: 外观 %1, 显示在 %2")
                              .arg(appearance_key(chosen.appearance),
                                   chosen.screen.isEmpty() ? QStringLiteral("主显示器") : chosen.screen));
    });
    display_setting_win->show();
}

void MyPyQtForm::open_update_view() { message_box::information(this, QStringLiteral("更新记录"), update_text); }
void MyPyQtForm::open_about_view() { message_box::information(this, QStringLiteral("说明"), about_text); }

void MyPyQtForm::quit_before()
{
    // The whole quit is bounded (armed already when a signal asked for it): whatever the X server, the
    // bus or a thread does, the process is gone 1.6 s from now, its lock and socket removed.
    quit_deadline::arm();
    // An answer still being prepared is dropped when it is ready: nothing more is shown.
    worker_answer::end_for(this);
    // Both threads are asked at once, and waited for together.
    ask_to_stop(time_thread_object);
    ask_to_stop(keyboard_thread_object);
    setVisible(false);
    const QDeadlineTimer deadline(thread_stop_ms);
    const bool time_stopped = wait_until_stopped(time_thread_object, deadline);
    const bool keys_stopped = wait_until_stopped(keyboard_thread_object, deadline);
    if (time_stopped && keys_stopped) {
        if (info_logger)
            info_logger->info(app_name + QStringLiteral("已退出"));
        quit_deadline::note_end_written();
        QApplication::quit();
        return;
    }
    // A thread blocked where it cannot be woken (an Xlib call waiting on a stopped X server, say) is
    // left as it is: the day's record is stored, the end written, and the process ends without
    // destroying anything that thread may still use.
    QStringList stuck;
    if (!time_stopped)
        stuck << QStringLiteral("计时线程");
    if (!keys_stopped)
        stuck << QStringLiteral("全局快捷键监听线程");
    if (info_logger)
        info_logger->error(QStringLiteral("%1在%2毫秒内没有结束: 保存今天的喝水记录后直接退出")
                               .arg(stuck.join(QStringLiteral("和")))
                               .arg(thread_stop_ms));
    try {
        drink_counter::store_today(this);
    } catch (const std::exception& e) {
        if (info_logger)
            info_logger->error(QString::fromUtf8(e.what()));
    }
    if (info_logger)
        info_logger->info(app_name + QStringLiteral("已退出"));
    quit_deadline::note_end_written();
    quit_deadline::end_now(0);
}

void MyPyQtForm::start_thread_list()
{
    close_one_thread(time_thread_object);
    time_thread_object = new TimeThread(this);
    connect(time_thread_object, &TimeThread::zero_trigger, this, &MyPyQtForm::time_trigger_update);
    time_thread_object->start();

    close_one_thread(keyboard_thread_object);
    keyboard_thread_object = new KeyboardThread(this);
    connect(keyboard_thread_object, &KeyboardThread::keyboard_trigger, this, &MyPyQtForm::keyboard_active);
    connect(keyboard_thread_object, &KeyboardThread::pointer_press_signal, this, &MyPyQtForm::pointer_pressed);
    // Without a global keyboard (no X11) the panel still works from the tray; say so once in the log.
    connect(keyboard_thread_object, &KeyboardThread::listener_error_signal, this,
            [this](const QString& message) { info_logger->error(message); });
    keyboard_thread_object->start();
    if (compositor_keeps_focus_ && !shortcut_portal_)
        ask_desktop_for_hotkey();
    if (compositor_keeps_focus_ && !focus_watch_)
        watch_compositor_focus();
    if (window_system::is_x11() && !compositor_keeps_focus_ && !hotkey_grab_)
        watch_x11_desktop();
}

void MyPyQtForm::watch_x11_desktop()
{
    xcb_connection_t* connection = QX11Info::connection();
    const quint32 root = quint32(QX11Info::appRootWindow());
    hotkey_grab_ = new X11HotkeyGrab(connection, root, this);
    switch (hotkey_grab_->grab()) {
        case X11HotkeyGrab::Outcome::grabbed:
            listener_toggles_ = false;
            hotkey_grab_->watch_application_events();
            connect(hotkey_grab_, &X11HotkeyGrab::pressed, this, [this] { toggle_with_keyboard(); });
            info_logger->info(QStringLiteral("全局快捷键Alt+1: 已向X服务器注册, 按键只给本程序, 不会传给当前窗口"));
            break;
        case X11HotkeyGrab::Outcome::held_elsewhere:
            listener_toggles_ = false;
            info_logger->info(
                QStringLiteral("全局快捷键Alt+1已被其他程序占用(例如桌面的快捷键设置中绑定了 "
                               "vantor-desktop-tool --toggle): 由它切换面板, 本程序不再另外响应"));
            break;
        case X11HotkeyGrab::Outcome::failed:
            info_logger->info(QStringLiteral("全局快捷键Alt+1无法注册, 改用RECORD扩展监听: 按键也会传给当前窗口"));
            break;
    }
    // A click into another window slides the panel out also where the window manager kept the
    // keyboard from it: the window manager names the window it made active.
    active_watch_ = new X11ActiveWindowWatch(connection, root, {}, this);
    connect(active_watch_, &X11ActiveWindowWatch::focus_moved, this, [this] {
        if (!show_form)
            return;
        out_animation(this);
        refresh_drink_card();
    });
    if (!active_watch_->start())
        info_logger->info(QStringLiteral("窗口管理器不报告活动窗口(_NET_ACTIVE_WINDOW): 只有面板失去键盘时才收起"));
    notification_stacking_ = new X11NotificationStacking(connection, root, this);
    if (notification_stacking_->unmanaged_drawn_on_top()) {
        connect(notification_stacking_, &X11NotificationStacking::notifications_shown, this,
                [this](const QList<QRect>& rectangles) {
                    notification_rects_ = rectangles;
                    leave_notifications_free();
                });
    }
}

void MyPyQtForm::leave_notifications_free()
{
    if (notification_rects_.isEmpty()) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    // In the panel's own logical coordinates, from where it stands now (also during a slide).
    const QPoint origin = frameGeometry().topLeft();
    QRegion shape(rect());
    for (const QRect& physical : notification_rects_) {
        const QPoint top_left = window_system::to_logical(physical.topLeft());
        const QSize size(qCeil(physical.width() / dock_scale), qCeil(physical.height() / dock_scale));
        shape -= QRect(top_left - origin, size);
    }
    setMask(shape);
}

void MyPyQtForm::panel_slid()
{
    if (panel_action)
        panel_action->setText(show_form ? QStringLiteral("隐藏面板") : QStringLiteral("显示面板"));
    if (!show_form && notification_stacking_)
        notification_stacking_->stop();
    if (!show_form && kwin_focus_)
        kwin_focus_->panel_went_out();
}

void MyPyQtForm::watch_compositor_focus()
{
    // The panel never has the keyboard in a Wayland session, so no loss of it tells of a click into
    // another window; where the compositor reports who has the keyboard, that does instead: sway on
    // its IPC socket, KWin through a script of the panel's, GNOME Shell through the panel's extension.
    const auto slide_out_on_focus = [this] {
        if (show_form)
            slide_out();
    };
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    const bool sway = !CompositorFocusWatch::sway_socket().isEmpty();
    if (!sway && desktops.contains(QLatin1String("KDE"))) {
        auto* script = kwin_focus_ = new KwinFocusScript(QDBusConnection::sessionBus(), this);
        connect(script, &KwinFocusScript::focus_moved, this, slide_out_on_focus);
        connect(script, &KwinFocusScript::watching, this, [this] {
            info_logger->info(QStringLiteral("Wayland会话: 点击其他窗口时收起面板(焦点变化来自KWin脚本)"));
        });
        connect(script, &KwinFocusScript::unavailable, this, [this](const QString& why) {
            info_logger->info(QStringLiteral("Wayland会话: KWin不报告焦点变化(%1), 点击别处不会收起面板; "
                                             "用快捷键或托盘图标收起")
                                  .arg(why));
        });
        connect(script, &KwinFocusScript::refused, this, [this](const QString& why) {
            info_logger->error(QStringLiteral("不是KWin的焦点报告, 已忽略: %1").arg(why));
        });
        script->start();
        return;
    }
    if (!sway && desktops.contains(QLatin1String("GNOME"))) {
        auto* extension = gnome_focus_ = new GnomeFocusExtension(QDBusConnection::sessionBus(), this);
        connect(extension, &GnomeFocusExtension::focus_moved, this, slide_out_on_focus);
        connect(extension, &GnomeFocusExtension::watching, this, [this] {
            info_logger->info(QStringLiteral("Wayland会话: 点击其他窗口时收起面板(焦点变化来自GNOME Shell扩展)"));
        });
        connect(extension, &GnomeFocusExtension::unavailable, this, [this](const QString& why) {
            const QString text = QStringLiteral(
                                     "%1: 点击别处不会收起面板, 请用快捷键或托盘图标收起。"
                                     "启用方法: gnome-extensions enable %2, 然后注销并重新登录")
                                     .arg(why, GnomeFocusExtension::uuid());
            info_logger->info(QStringLiteral("Wayland会话: ") + text);
            tell_once(text);
        });
        connect(extension, &GnomeFocusExtension::refused, this, [this](const QString& why) {
            info_logger->error(QStringLiteral("不是GNOME Shell的焦点报告, 已忽略: %1").arg(why));
        });
        extension->start();
        return;
    }
    focus_watch_ = new CompositorFocusWatch(CompositorFocusWatch::sway_socket(), this);
    connect(focus_watch_, &CompositorFocusWatch::focus_moved, this, slide_out_on_focus);
    // The bars of a Wayland session reserve their room with the compositor alone: the panel keeps to
    // the area that the visible workspace leaves free.
    connect(focus_watch_, &CompositorFocusWatch::free_areas, this, [this](const QList<QRect>& areas) {
        if (areas == compositor_free_areas)
            return;
        compositor_free_areas = areas;
        remeasure_screen(this);
    });
    connect(focus_watch_, &CompositorFocusWatch::ended, this, [this](const QString& why) {
        info_logger->error(QStringLiteral("不再收到合成器的焦点变化(%1): 点击其他窗口不会收起面板").arg(why));
    });
    QString why;
    if (focus_watch_->start(&why))
        info_logger->info(QStringLiteral("Wayland会话: 点击其他窗口时收起面板(焦点变化来自sway)"));
    else
        info_logger->info(QStringLiteral("Wayland会话: 合成器不报告焦点变化(%1), 点击别处不会收起面板; "
                                         "用快捷键或托盘图标收起")
                              .arg(why));
}

void MyPyQtForm::tell_once(const QString& text)
{
    // A notice of the desktop's own, once the notification service has answered.
    auto* notices = new DesktopNotifications(QDBusConnection::sessionBus(), this);
    connect(notices, &DesktopNotifications::ready, this,
            [this, notices, text] { notices->show(reminder_notice(sys_icon, app_name, text)); });
    connect(notices, &DesktopNotifications::missing, this, [this, notices](const QString& reason) {
        info_logger->info(QStringLiteral("没有桌面通知服务(%1)").arg(reason));
        notices->deleteLater();
    });
    notices->probe();
}

void MyPyQtForm::ask_desktop_for_hotkey()
{
    // The X server of a Wayland session sees keys only while an X11 window has the keyboard: the
    // desktop is asked for the shortcut instead, where it offers one.
    shortcut_portal_ = new GlobalShortcutPortal(
        QDBusConnection::sessionBus(), QStringLiteral("vantor-desktop-tool"),
        {QStringLiteral("toggle-panel"), QStringLiteral("显示或隐藏面板"), QStringLiteral("ALT+1")}, this);
    connect(shortcut_portal_, &GlobalShortcutPortal::bound, this, [this](const QString& trigger) {
        desktop_binds_hotkey_ = true;
        info_logger->info(QStringLiteral("全局快捷键由桌面提供: %1 (可在桌面的快捷键设置中更改)")
                              .arg(trigger.isEmpty() ? QStringLiteral("Alt+1") : trigger));
    });
    connect(shortcut_portal_, &GlobalShortcutPortal::unavailable, this, [this](const QString& reason) {
        info_logger->info(QStringLiteral("Wayland会话: 桌面没有提供全局快捷键(%1), Alt+1只在X11程序的窗口中有效; "
                                         "请在桌面的快捷键设置中把 vantor-desktop-tool --toggle 设为快捷键")
                              .arg(reason));
    });
    connect(shortcut_portal_, &GlobalShortcutPortal::answer_refused, this,
            [this](const QString& what) { info_logger->error(what); });
    connect(shortcut_portal_, &GlobalShortcutPortal::activated, this,
            [this] { command_requested(SingleInstance::Request::toggle); });
    shortcut_portal_->start();
}

// The clock rests while the panel is parked where nobody can see it, and is brought up to date and
// woken when the panel starts to slide in.
void MyPyQtForm::wake_clock()
{
    showtime();
    if (timer && !timer->isActive())
        timer->start();
}

void MyPyQtForm::showtime()
{
    if (!show_form && !sliding()) {
        if (timer && timer->isActive()) {
            timer->stop();
            // Qt's pixmap cache trims itself on a timer for as long as it holds anything (every 10 to
            // 30 s, a minute or two after each slide); parked, nothing is drawn, and an empty cache
            // lets that timer end at its next run. What it held is made again at the next paint.
            QPixmapCache::clear();
        }
        return;
    }
    const qint64 now_ms = clock_source::msecs_since_epoch();
    if (now_ms / 1000 != shown_second_) {
        shown_second_ = now_ms / 1000;
        const QTime time = QDateTime::fromMSecsSinceEpoch(now_ms).time();
        time_label->set_clock_text(QString::asprintf("   %02d:%02d:%02d", time.hour(), time.minute(), time.second()));
    }
    refresh_drink_card();
    // The label changes at the next whole second: the clock wakes then, not ten times a second.
    if (timer)
        timer->start(int(1000 - now_ms % 1000) + 1);
}

// The drinking counter calls this after every change of count, target or mode; the slides call it
// when the card appears or goes. The card is repainted at once when what it shows has changed.
void MyPyQtForm::refresh_drink_card()
{
    const DrinkCardState state{show_form, schedule, drinking_count, view_message};
    if (!(state == painted_card_)) {
        painted_card_ = state;
        panel_content->update(drink_paint::card_rect);
    }
}

void MyPyQtForm::time_trigger_update(const QString& datetime_now_str)
{
    update_info::time_trigger_update(this, datetime_now_str);
}
void MyPyQtForm::update_date_and_time_model(bool update_time)
{
    update_info::update_date_and_time_model(this, update_time);
}
void MyPyQtForm::update_weather_info() { update_info::update_weather_for_city_setting(this); }
void MyPyQtForm::update_count_down_list_by_api() { update_info::update_count_down_list_by_api(this); }
void MyPyQtForm::init_config() { drink_counter::init_config(this); }
void MyPyQtForm::setting_update(const QString&)
{
    init_config();
    drink_reminders::setting_saved(this);
}
void MyPyQtForm::push_button_add_click() { drink_counter::add_cup(this); }
void MyPyQtForm::push_button_clear_click() { drink_counter::reset_cups(this); }
void MyPyQtForm::undo_cup_click() { drink_counter::remove_cup(this); }
void MyPyQtForm::switch_drink_reminder(bool on) { drink_reminders::switch_on(this, on); }

void MyPyQtForm::show_change() { content_cards::show_change(this); }
void MyPyQtForm::push_button_weibo_click() { content_cards::push_button_weibo_click(this); }
void MyPyQtForm::push_button_looking_click() { content_cards::push_button_looking_click(this); }
void MyPyQtForm::push_button_reading_click() { content_cards::push_button_reading_click(this); }
void MyPyQtForm::click_textbrowser(const QUrl& url) { content_cards::click_textbrowser(this, url); }
void MyPyQtForm::push_button_60s_click() { content_cards::push_button_60s_click(this); }
void MyPyQtForm::show_image_window(const QString& title, const QByteArray& image_data)
{
    show_image_util::show_image_window(this, title, image_data);
}

using content_cards::PictureButton;
using content_cards::ReadingButton;
void MyPyQtForm::push_button_looking_fish_click() { content_cards::picture_button_click(this, PictureButton::fish); }
void MyPyQtForm::push_button_looking_everyday_click()
{
    content_cards::picture_button_click(this, PictureButton::everyday);
}
void MyPyQtForm::push_button_reading_history_click()
{
    content_cards::reading_button_click(this, ReadingButton::history);
}
void MyPyQtForm::push_button_reading_life_click() { content_cards::reading_button_click(this, ReadingButton::life); }
void MyPyQtForm::push_button_reading_riddle_click()
{
    content_cards::reading_button_click(this, ReadingButton::riddle);
}
void MyPyQtForm::push_button_reading_rainbow_click()
{
    content_cards::reading_button_click(this, ReadingButton::rainbow);
}
void MyPyQtForm::push_button_reading_morning_click()
{
    content_cards::reading_button_click(this, ReadingButton::morning);
}
void MyPyQtForm::push_button_reading_night_click() { content_cards::reading_button_click(this, ReadingButton::night); }
void MyPyQtForm::push_button_reading_chicken_1_click()
{
    content_cards::reading_button_click(this, ReadingButton::chicken_1);
}
void MyPyQtForm::push_button_reading_chicken_2_click()
{
    content_cards::reading_button_click(this, ReadingButton::chicken_2);
}
void MyPyQtForm::push_button_reading_cheesy_love_click()
{
    content_cards::reading_button_click(this, ReadingButton::cheesy_love);
}
