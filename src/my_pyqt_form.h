#pragma once
// The side panel: the one window that owns every widget, the tray icon, the worker threads, the clock
// timer and the log. Its slots are thin: each forwards to the module that does the work.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "kestrum_desktop_tool_form.h"
#include "platform/http_client.h"
#include "platform/single_instance.h"
#include "platform/window_system.h"
#include "service_setting.h"
#include "util/panel_services.h"
#include "util/resolution_util.h"
#include "widgets/frameless_window.h"

class Appearance;
class DayKinds;
class DisplaySettingsWindow;
class HolidayImportWindow;
class PersonalDateBook;
class PersonalDateReminder;
class PersonalDatesWindow;
class DrinkCount;
class DrinkReminder;
class QAction;
class GlobalShortcutPortal;
class CompositorFocusWatch;
class X11ActiveWindowWatch;
class X11HotkeyGrab;
class X11NotificationStacking;
class KwinFocusScript;
class GnomeFocusExtension;
class QDialog;
class QScrollArea;
class QSequentialAnimationGroup;
class QSystemTrayIcon;
class QTimer;
class CityWindow;
class KeyboardThread;
class Logger;
class MonthView;
class MyQLabel;
class RecordWindow;
class SettingWindow;
class TimeThread;

// One day's place in the weather strip: its icon, text and temperature labels.
struct WeatherSlot {
    QLabel* image;
    QLabel* info;
    QLabel* temp;
};

class MyPyQtForm : public FramelessWindow, public kestrum_desktop_tool_form::Ui_Form, public DockedWindow {
    Q_OBJECT

public:
    // With start_in_pieces (the program), start-up after the parked panel and its tray icon runs from
    // the event loop, in steps (init_module). What it hands to the desktop goes through services.
    explicit MyPyQtForm(QWidget* parent = nullptr, bool start_in_pieces = false, PanelServices services = {});
    ~MyPyQtForm() override;

    // The browser and the picture viewer the panel uses (util/panel_services.h).
    PanelServices services;
    // The program's name with its version: the window title and the start-up and end lines of the log.
    const QString app_name = QStringLiteral("Vantor的桌面工具V2.1.1");
    // A quit ends within quit_deadline_ms whatever happens; the worker threads get thread_stop_ms of it.
    static constexpr int quit_deadline_ms = 1600;
    static constexpr int thread_stop_ms = 1200;
    // The scroll area that fills the panel and the widget in it that holds the layout's widgets.
    QScrollArea* panel_scroll = nullptr;
    QWidget* panel_content = nullptr;
    QIcon sys_icon;                                    // the program's icon: the window's and the tray's
    QSystemTrayIcon* tray_icon = nullptr;              // null until a tray is there (Wayland sessions)
    QTimer* timer = nullptr;                           // the clock's timer: once a second while the panel shows
    TimeThread* time_thread_object = nullptr;          // the minute tick
    KeyboardThread* keyboard_thread_object = nullptr;  // the global keyboard listener (Alt+1)
    // The dock's fields (desktop_width, dock_in_rect, screen_choice, group, show_form, ...) are those of
    // DockedWindow (util/resolution_util), which places and slides the panel.
    QString see_card = QStringLiteral("weibo");  // the card in view: weibo, 60s, looking or reading
    MyQLabel* cache_label = nullptr;             // the news picture in its card, while one is shown
    std::unique_ptr<QDialog> dialog_fault;       // the picture viewer while it is open
    // The drinking ring's text and progress colour, and the grey level of the ring behind it: the
    // look's (module/panel_look).
    QString text_color = QStringLiteral("#000");
    int line_color = 0;
    // The progress arc's and the background ring's pens, made anew by each paint of the card.
    QPen pen;
    QPen background_arc_pen;
    int drinking_count = 8;                             // the day's target in cups
    QString view_message = QStringLiteral("positive");  // the ring's text mode: positive or negative
    int schedule = 0;                                   // the cups counted on schedule_date
    // The local day that `schedule` counts (module/drink_counter: one count per date), and whether that
    // count is not stored yet (its store failed).
    QDate schedule_date;
    bool schedule_unsaved = false;
    std::unique_ptr<Logger> info_logger;  // log.log, open for the whole run
    // The weather icon sheets: null, since they are decoded on a worker thread while the strip is filled
    // and dropped afterwards (module/update_info_weather); the few icons shown are all that is kept.
    QPixmap weather_black_image;
    QPixmap weather_blue_image;
    QList<WeatherSlot> weather_list;  // the strip's five slots, today's first
    // Beside the county name: the time of a kept forecast shown while the service cannot be reached, or
    // that the weather could not be read. Empty while the strip shows a fresh forecast.
    QLabel* weather_label = nullptr;
    // The weather and holiday requests in flight (null when none waits): a refresh starts no second
    // one. Each is a child of the panel, so that quitting ends its helper.
    QPointer<http_client::Fetch> weather_request;
    QPointer<http_client::Fetch> holiday_request;
    // Whether daily_schedule_label shows a list yet, rather than that one is on its way.
    bool holiday_list_shown = false;
    // Under the holiday list: what the program lacks for the days listed ("2027年调休安排未收录"); empty
    // when it has every day's arrangement or the service answered.
    QLabel* holiday_note_label = nullptr;
    // What kind of day a date is, for the holiday list and the month view alike (a child of the panel).
    DayKinds* day_kinds = nullptr;
    // The yearly holiday files (module/holiday_years): the day they were last asked for, and the
    // requests in flight by year, each a child of the panel.
    QDate holiday_years_day;
    QHash<int, QPointer<http_client::Fetch>> holiday_year_requests;
    // The minute tick handled last: a tick after a pause runs the refreshes that fell due in it.
    QDateTime last_tick;
    // The drinking reminder (a child of the panel; made at the end of start-up) and its tray entry.
    DrinkReminder* drink_reminder = nullptr;
    // Today's count as components see it (module/panel_drink_count), a child of the panel.
    DrinkCount* drink_count = nullptr;
    QAction* drink_reminder_action = nullptr;
    // The tray menu's first entry: 显示面板, or 隐藏面板 while the panel is in (panel_slid).
    QAction* panel_action = nullptr;
    // The small windows of the tray menu, each made anew at each opening in place of the former.
    std::unique_ptr<SettingWindow> setting_win;
    std::unique_ptr<RecordWindow> record_win;
    std::unique_ptr<CityWindow> city_win;
    // The month calendar; each opening makes a new one in place of the former.
    std::unique_ptr<MonthView> month_win;
    ServiceSettingWindowPtr service_setting_win;  // 服务设置, made anew at each opening
    // The look shown (light or dark) and what decides it (appearance/appearance.h); a child of the panel.
    Appearance* appearance = nullptr;
    std::unique_ptr<DisplaySettingsWindow> display_setting_win;  // 显示设置, made anew at each opening
    // The user's own dates (纪念日), for the month view, the 纪念日 window and the reminders alike (a child
    // of the panel), and the windows of module/personal_dates_panel.
    PersonalDateBook* personal_date_book = nullptr;
    PersonalDateReminder* personal_date_reminder = nullptr;  // their reminders (a child of the panel)
    std::unique_ptr<PersonalDatesWindow> personal_dates_win;
    std::unique_ptr<HolidayImportWindow> holiday_import_win;

    // The panel's X11 window as it is now: a change of its flags (drop_stay_on_top) gives it a new native
    // window, which the widget's own winId() goes on reporting the old id of.
    window_system::WindowId native_window() const override;

    // What the dock asks of the panel (DockedWindow).
    QWidget* docked_widget() override { return this; }
    std::optional<QRect> tray_icon_rect() const override;
    window_system::PrimaryScreen screen_named(const QString& name) const override
    {
        return services.panel_screen(name);
    }
    void fit_to_height() override;
    // Into log.log, and as a message of the tray icon where there is one.
    void tell_about_screens(const QString& text) override;
    // The panel has started to slide in or out: the tray menu's entry says what a click on it does now.
    void panel_slid() override;

public slots:
    // Slide and visibility
    void show_hide_form(int click_button);
    // Another start of the program asks for the panel: it comes in as on a click of its tray icon
    // (a person started it), and stays in when it is in already.
    void bring_in();
    // Another start with --toggle, --show or --hide: toggle acts as Alt+1 does, except that a panel it
    // brings in comes in as for a plain start; show is a plain start; hide slides the panel out.
    void command_requested(SingleInstance::Request request);
    void keyboard_active(const QString& event);
    // A mouse button pressed anywhere on the desktop (physical pixels): outside the panel while it is
    // active, it is the loss of activation that a click elsewhere means.
    void pointer_pressed(const QPoint& root, int button, quint32 time);
    // The tray menu closed: a panel that went out while it was open gives the keyboard back now.
    void tray_menu_closed();
    // Tray menu
    void open_city_view();
    // The month calendar, beside where the panel stands (a click on the date block, or the tray menu).
    void open_month_view();
    void open_drinking_setting_view();
    void open_drinking_record_view();
    // The service addresses and tokens: a window that checks and stores them.
    void open_service_setting_view();
    // The look and the monitor the panel docks on.
    void open_display_setting_view();
    // 纪念日: the user's own dates.
    void open_personal_dates_view();
    void open_update_view();
    void open_about_view();
    void quit_before();
    // Worker threads, clock, minute schedule
    void start_thread_list();
    void showtime();
    void time_trigger_update(const QString& datetime_now_str);
    void update_date_and_time_model(bool update_time);
    void update_weather_info();
    void update_count_down_list_by_api();
    // Drinking card
    void init_config();
    void setting_update(const QString& info);
    void push_button_add_click();
    void push_button_clear_click();
    // The ring's right-click menu: 撤销一杯 (清零 is push_button_clear_click).
    void undo_cup_click();
    // The tray entry 喝水提醒.
    void switch_drink_reminder(bool on);
    // Content cards
    void show_change();
    void push_button_weibo_click();
    void push_button_looking_click();
    void push_button_reading_click();
    void click_textbrowser(const QUrl& url);
    void push_button_60s_click();
    void push_button_looking_fish_click();
    void push_button_looking_everyday_click();
    void show_image_window(const QString& title, const QByteArray& image_data);
    void push_button_reading_history_click();
    void push_button_reading_life_click();
    void push_button_reading_riddle_click();
    void push_button_reading_rainbow_click();
    void push_button_reading_morning_click();
    void push_button_reading_night_click();
    void push_button_reading_chicken_1_click();
    void push_button_reading_chicken_2_click();
    void push_button_reading_cheesy_love_click();
    void refresh_drink_card();

protected:
    bool event(QEvent* event) override;
    // Sees every event of the program: presses on the panel, and other windows being shown.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Slides in and takes the keyboard, as a click on the tray icon does.
    void slide_in_active();
    // Slides out, handing the keyboard back when the panel has it.
    void slide_out();
    // Asks the desktop to bind the hotkey for the panel (Wayland sessions).
    void ask_desktop_for_hotkey();
    // Slides the panel out when the compositor gives the keyboard to another window (Wayland sessions).
    void watch_compositor_focus();
    // On X11: Alt+1 grabbed as our own shortcut, and the active window and notifications followed.
    void watch_x11_desktop();
    // Alt+1 (or --toggle): out when in, else in with the keyboard.
    void toggle_with_keyboard();
    // Where the window manager draws the panel above notifications whatever their order (KWin): the
    // panel leaves their rectangles out of its shape, so that they show through it.
    void leave_notifications_free();
    // Says `text` once in a notice of the desktop's (its notification service).
    void tell_once(const QString& text);
    // A slide is under way, even before its first step has moved the panel.
    bool sliding() const;
    void wake_clock();
    // The panel takes the keyboard itself: the window manager does not manage it and so never gives
    // it the focus. The window that was active before is remembered for when the panel gives it up.
    void take_focus();
    // Hands the keyboard back: to the window at the press, or to the one active before.
    void give_up_focus(std::optional<QPoint> physical_press);
    // Another window of the program was shown: it comes up in front and the panel slides out.
    void other_window_shown(QWidget* window);

    // A Wayland session: the compositor gives the keyboard to the window it chooses, and takes back
    // at once what an X11 window takes itself.
    const bool compositor_keeps_focus_ = window_system::wayland_session();
    GlobalShortcutPortal* shortcut_portal_ = nullptr;  // the desktop's shortcut (Wayland sessions)
    CompositorFocusWatch* focus_watch_ = nullptr;      // sway's focus reports and free areas
    KwinFocusScript* kwin_focus_ = nullptr;            // KWin's, through a script of the panel's
    GnomeFocusExtension* gnome_focus_ = nullptr;       // GNOME Shell's, through the panel's extension
    bool desktop_binds_hotkey_ = false;  // the desktop's own shortcut toggles the panel, not Alt+1 seen here
    // X11: Alt+1 grabbed on the root (the key is ours alone), the window manager's active window, and
    // the panel kept beneath notification windows while it is in.
    X11HotkeyGrab* hotkey_grab_ = nullptr;
    X11ActiveWindowWatch* active_watch_ = nullptr;
    X11NotificationStacking* notification_stacking_ = nullptr;
    // Whether the listener's Alt+1 toggles the panel: only where no grab is possible and no other
    // program holds the key (one press, one toggle).
    bool listener_toggles_ = true;
    QList<QRect> notification_rects_;           // physical pixels on the root; only where they must be left free
    window_system::WindowId focus_before_ = 0;  // the window that had the keyboard before the panel took it
    // The X server time when the panel was last asked in (a fresh time of the server's, taken then): the
    // listener reports the press that asked for it (a tray click) later, and it is no click elsewhere.
    quint32 slide_in_press_time_ = 0;

    qint64 shown_second_ = -1;  // the second the time label shows, since the epoch

    // What the drinking card showed when it was last painted: it is repainted only on a change.
    struct DrinkCardState {
        bool shown;
        int schedule;
        int drinking_count;
        QString view_message;
        bool operator==(const DrinkCardState& o) const
        {
            return shown == o.shown && schedule == o.schedule && drinking_count == o.drinking_count &&
                   view_message == o.view_message;
        }
    };
    DrinkCardState painted_card_{false, -1, -1, QString()};
};
