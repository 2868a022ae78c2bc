#include "my_pyqt_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDialog>
#include <QPaintEvent>
#include <QPixmapCache>
#include <QScrollArea>
#include <QSequentialAnimationGroup>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <QX11Info>
#include <exception>

#include "appearance/appearance.h"
#include "calendar/day_kinds.h"
#include "city.h"
#include "config/display_setting.h"
#include "config/json_file.h"
#include "display_settings/display_settings_window.h"
#include "module/content_cards.h"
#include "module/drink_counter.h"
#include "module/drink_paint.h"
#include "module/drink_reminders.h"
#include "module/holiday_years.h"
#include "module/icon_tool.h"
#include "module/init_module.h"
#include "module/panel_fit.h"
#include "module/service_hints.h"
#include "module/update_info.h"
#include "month_view/month_view.h"
#include "my_pyqt/panel_content.h"
#include "platform/clock.h"
#include "platform/compositor_focus_watch.h"
#include "platform/global_shortcut_portal.h"
#include "platform/window_system.h"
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
    "计划: 增加快捷键设置菜单、修改弹出框样式\n");

const QString about_text = QStringLiteral(
    "说明：\n"
    "1. 可以将托盘区小图标拖到任务栏，然后点击小图标可以隐藏和展示\n"
    "2. 使用快捷键Alt+1可以隐藏和展示\n");

}  // namespace

MyPyQtForm::MyPyQtForm(QWidget* parent, bool start_in_pieces) : FramelessWindow(parent)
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
    } else if (compositor_keeps_focus_ && show_form && !sliding()) {
        // Where the panel does not take the keyboard as it comes in (below), no loss of activation
        // follows a second click on the icon: the click itself takes the panel out.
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
    if (window_system::is_x11())
        slide_in_press_time_ = QX11Info::appUserTime();
    in_animation(this);
    raise();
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
    if (desktop_binds_hotkey_)
        return;
    if (show_form) {
        slide_out();
    } else {
        if (focus_watch_)
            focus_watch_->ask_free_areas();
        in_animation(this);
        raise();
        wake_clock();
    }
}

void MyPyQtForm::pointer_pressed(const QPoint& root, int button, quint32 time)
{
    const QPoint at = window_system::to_logical(root);
    // X server times wrap around after 49 days: "not after" is a signed difference.
    const bool brought_it_in = qint32(time - slide_in_press_time_) <= 0;
    if (!show_form || !isActiveWindow() || brought_it_in || frameGeometry().contains(at))
        return;
    // A press on a window of our own (the tray icon, its menu) is handled by that window: a right click
    // on the icon opens the menu, which must keep the keyboard until it closes (tray_menu_closed).
    const QWidget* own = QApplication::widgetAt(at);
    if (!own)
        give_up_focus(root);
    else if (button == Qt::LeftButton)
        give_up_focus(std::nullopt);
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
    // Left of where the panel stands in, at the top of the work area of the panel's screen.
    const QRect screen = window_system::panel_screen(screen_choice).geometry;
    const int in_x = dock_logical_origin.x() + qRound((dock_in_rect.x() - dock_monitor_origin.x()) / dock_scale);
    month_win->place(QRect(screen.x(), desktop_top, in_x + width() - screen.x(), panel_height), in_x);
    month_win->show();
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
    // An answer still being prepared is dropped when it is ready: nothing more is shown.
    worker_answer::end_for(this);
    setVisible(false);
    close_one_thread(time_thread_object);
    close_one_thread(keyboard_thread_object);
    if (info_logger)
        info_logger->info(app_name + QStringLiteral("已退出"));
    QApplication::quit();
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
}

void MyPyQtForm::watch_compositor_focus()
{
    // The panel never has the keyboard in a Wayland session, so no loss of it tells of a click into
    // another window; where the compositor reports who has the keyboard, that does instead.
    focus_watch_ = new CompositorFocusWatch(CompositorFocusWatch::sway_socket(), this);
    connect(focus_watch_, &CompositorFocusWatch::focus_moved, this, [this] {
        if (show_form)
            slide_out();
    });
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
