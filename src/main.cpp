// Entry point of the panel.
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <csignal>
#include <exception>

#include "calendar/holiday_notice.h"
#include "config/holiday_year_files.h"
#include "module/drink_counter.h"
#include "my_pyqt_form.h"
#include "platform/app_folders.h"
#include "platform/console.h"
#include "platform/display_lock.h"
#include "platform/failure.h"
#include "platform/fonts.h"
#include "platform/qt_translations.h"
#include "platform/quit_deadline.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"
#include "platform/window_system.h"
#include "platform/x_gone.h"
#include "util/command_line.h"
#include "util/logger.h"
#include "widgets/message_box.h"
#include "widgets/steady_icon_style.h"

namespace {

// One record line in log.log (and, from the error level on, on standard error) before the panel's own
// log is open; without a usable log file, the line goes to standard error alone.
void log_line(Logger::Level level, const QString& message)
{
    try {
        Logger logger(QDir::current().filePath(QStringLiteral("log.log")), Logger::ERROR, Logger::DEBUG);
        if (level == Logger::ERROR)
            logger.error(message);
        else
            logger.info(message);
    } catch (const std::exception&) {
        console::err(message);
    }
}

// The panel docks itself beyond the screen edge and listens for Alt+1 on the whole desktop, which
// only X11 (XWayland included) lets a program do. In a Wayland session Qt would pick its Wayland
// platform by itself: the panel asks for X11 (XWayland) instead, on every compositor alike. Without
// X11 the program says so and ends, rather than crashing in the toolkit. A platform chosen on purpose
// (QT_QPA_PLATFORM) is left alone, but for the Wayland one that a session often sets for all its
// programs ("wayland", "wayland;xcb"): as a Wayland client the panel could neither dock nor stay on
// top (a window mid-screen, in the taskbar), so it goes through XWayland all the same; *overridden
// says what was set, for the log.
bool window_system_usable(QString* overridden)
{
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool wayland_chosen = chosen.startsWith(QLatin1String("wayland"));
    if (!chosen.isEmpty() && !wayland_chosen)
        return true;
    QString reason;
    if (window_system::x11_display_reachable(&reason)) {
        if (wayland_chosen)
            *overridden = chosen;
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    log_line(Logger::ERROR, QStringLiteral("Vantor的桌面工具需要X11桌面(或XWayland): %1").arg(reason));
    return false;
}

// Until the application stands, a fatal message of the toolkit is its platform failing (its own X
// connection refused, though the check above reached the display; or a platform chosen by
// QT_QPA_PLATFORM that cannot start): said in Chinese, in the log too, and the program ends with code 1
// instead of aborting with advice to reinstall it. Other messages go on as the toolkit writes them.
QtMessageHandler toolkit_handler = nullptr;
void start_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const QString display = qEnvironmentVariable("DISPLAY");
        log_line(Logger::ERROR,
                 QStringLiteral("Vantor的桌面工具需要X11桌面(或XWayland): 无法建立窗口系统的连接(平台 %1, DISPLAY=%2)")
                     .arg(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb")),
                          display.isEmpty() ? QStringLiteral("未设置") : display));
        ::_exit(1);
    }
    if (toolkit_handler)
        toolkit_handler(type, context, message);
    else
        console::err(qFormatLogMessage(type, context, message));
}

// The panel idles for days, repainting its clock once a second and nothing else. Two settings of Qt
// halve what that costs, and take nothing the panel uses: Qt's own event loop instead of GLib's (no
// GLib-based library runs in the panel), and repaints sent to the X server with the request instead
// of through shared memory (with shared memory Qt waits for the server before each repaint; the
// clock's few pixels cost less to send). A value the user set is kept. The variables are read while
// the application is made, then removed, so that programs the panel starts do not inherit them.
//
// A desktop's platform theme may itself run on GLib's loop: UKUI's (and the GTK and GNOME ones) learn of
// a new style or palette from GSettings, whose change signals only GLib's loop delivers. Without it the
// panel would never see the desktop switch to dark or back until a restart; there Qt keeps GLib's loop.
bool platform_theme_needs_glib()
{
    const QByteArray theme = qgetenv("QT_QPA_PLATFORMTHEME").toLower();
    for (const char* needing : {"ukui", "gtk2", "gtk3", "gnome", "qgnomeplatform"})
        if (theme.split(':').contains(needing))
            return true;
    return false;
}

QList<QByteArray> choose_light_idle_settings()
{
    QList<QByteArray> chosen;
    for (const char* name : {"QT_NO_GLIB", "QT_XCB_NO_MITSHM"}) {
        if (qstrcmp(name, "QT_NO_GLIB") == 0 && platform_theme_needs_glib())
            continue;
        if (!qEnvironmentVariableIsSet(name)) {
            qputenv(name, "1");
            chosen << name;
        }
    }
    return chosen;
}

QStringList arguments_of(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

SingleInstance::Request request_of(command_line::Verb verb)
{
    switch (verb) {
        case command_line::Verb::toggle:
            return SingleInstance::Request::toggle;
        case command_line::Verb::show:
            return SingleInstance::Request::show;
        case command_line::Verb::hide:
            return SingleInstance::Request::hide;
        case command_line::Verb::none:
            break;
    }
    return SingleInstance::Request::activate;
}

// What the log says when a later start has handed its request to the running panel.
QString handed_over_line(command_line::Verb verb)
{
    switch (verb) {
        case command_line::Verb::toggle:
            return QStringLiteral("Vantor的桌面工具已在运行: 已请它滑入或滑出面板");
        case command_line::Verb::hide:
            return QStringLiteral("Vantor的桌面工具已在运行: 已请它隐藏面板");
        case command_line::Verb::show:
        case command_line::Verb::none:
            break;
    }
    return QStringLiteral("Vantor的桌面工具已在运行: 已请它显示面板");
}

// The box of a start that failed: what failed, in the words of the step that failed, and the folder
// it happened in, so that a person knows where to look.
QString start_failure_text(const QString& reason, const QString& folder_error)
{
    QString text = QStringLiteral("Vantor的桌面工具无法启动。\n\n原因: %1").arg(reason);
    if (!folder_error.isEmpty())
        text += QStringLiteral("\n此前: %1").arg(folder_error);
    text += QStringLiteral("\n\n工作文件夹: %1\n请确认这个文件夹可以写入、磁盘没有满, 然后再启动。")
                .arg(QDir::toNativeSeparators(QDir::currentPath()));
    return text;
}

// What the panel says on screen when no private folder can hold its one-panel lock.
QString unguarded_text(const QString& why, bool display_lock)
{
    return QStringLiteral(
               "单实例锁无法建立: %1\n\n面板照常运行。%2\n请设置 HOME 或 XDG_RUNTIME_DIR 为只有你能写入的文件夹。")
        .arg(why, display_lock ? QStringLiteral("在这个显示器上再次启动不会打开第二个面板, 但 --toggle、--show "
                                                "和 --hide 无法确认是否已完成。")
                               : QStringLiteral("没有X显示服务器可代替它: 再次启动可能打开第二个面板。"));
}

// --import-holidays FILE: reads the notice's text, says what it read and keeps it as the year's file in the
// working folder the panel reads. 0 when written, 1 when refused or not written (nothing is then written).
int import_holidays(const QString& file_name)
{
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly)) {
        console::err(QStringLiteral("无法打开 %1: %2").arg(file_name, file.errorString()));
        return 1;
    }
    // A notice is a few kB; four bytes a character is the most UTF-8 takes.
    const QByteArray bytes = file.read(qint64(holiday_notice::max_text_length) * 4 + 1);
    const QString text = QString::fromUtf8(bytes);
    QString folder_error;
    if (!app_folders::enter_working_folder(&folder_error))
        console::err(folder_error);
    try {
        const holiday_notice::Notice notice = holiday_notice::read(text);
        console::out(QStringLiteral("%1年的放假安排:").arg(notice.year));
        for (const QString& line : holiday_notice::summary(notice))
            console::out(QStringLiteral("  ") + line);
        holiday_year_files::store(notice.year, notice.bytes);
        console::out(QStringLiteral("已写入 %1").arg(holiday_year_files::path(notice.year)));
        return 0;
    } catch (const Failure& e) {
        console::err(e.message());
        return 1;
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    // --help and wrong options are answered before anything needs a display.
    command_line::Options options = command_line::parse(arguments_of(argc, argv), false);
    if (options.help) {
        console::out(command_line::usage());
        return 0;
    }
    if (!options.error.isEmpty()) {
        console::err(options.error + QLatin1Char('\n') + command_line::usage());
        return 2;
    }
    // A file size limit (ulimit -f) must fail a write with its error, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!options.import_holidays.isEmpty())
        return import_holidays(options.import_holidays);
    // Started from the desktop's menu, the working folder is the home folder: the program works in its
    // own data folder instead. Everything it writes (log.log first) goes there; when that folder cannot
    // be had, it works where it was started and says so in that folder's log.
    QString folder_error;
    if (!app_folders::enter_working_folder(&folder_error))
        log_line(Logger::ERROR, folder_error);
    QString platform_overridden;
    if (!window_system_usable(&platform_overridden))
        return 1;
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Nothing in the program draws with OpenGL. Without this, Qt loads the OpenGL driver for the first
    // window all the same: with Mesa's software driver, some 50 MB more and 50 ms more before it shows.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    const QList<QByteArray> idle_settings = choose_light_idle_settings();
    // A quit arms a deadline (see MyPyQtForm::quit_before); it is off once everything below, the
    // toolkit's own end included, is gone.
    struct DisarmAtReturn {
        ~DisarmAtReturn() { quit_deadline::disarm(); }
    } disarm_at_return;
    toolkit_handler = qInstallMessageHandler(start_message_handler);
    QApplication app(argc, argv);
    qInstallMessageHandler(toolkit_handler);
    for (const QByteArray& name : idle_settings)
        qunsetenv(name.constData());
    // The tray icon and the small windows keep the program alive; closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    // What is left once the toolkit has taken its own options (-platform, -style ...) must be ours.
    options = command_line::parse(arguments_of(argc, argv), true);
    if (!options.error.isEmpty()) {
        console::err(options.error + QLatin1Char('\n') + command_line::usage());
        return 2;
    }
    // Each box's icons drawn from the same pixmaps, so that boxes leave nothing behind in Qt's caches.
    SteadyIconStyle::install();
    if (!qt_translations::install(&app))
        log_line(
            Logger::INFO,
            QStringLiteral("未找到Qt的中文翻译(qtbase_zh_CN.qm, 软件包 qttranslations5-l10n): 对话框按钮显示英文"));

    // Logging out (SIGTERM), Ctrl+C (SIGINT) and a closed terminal (SIGHUP) end the panel as the tray
    // menu's 退出 does: threads stopped, the lock and the socket removed, the end in the log. Until the
    // panel exists, the request waits.
    std::unique_ptr<MyPyQtForm> panel;
    bool quit_asked = false;
    QString signals_error;
    QuitSignals quit_signals(
        [&panel, &quit_asked](int signal_number) {
            if (quit_asked)
                return;
            quit_asked = true;
            if (panel) {
                panel->info_logger->info(QStringLiteral("收到%1, 退出").arg(QuitSignals::name_of(signal_number)));
                panel->quit_before();
                return;
            }
            // A box open before the panel stands (the box of a failed start, say) is closed: its end
            // ends the start.
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        },
        &signals_error);

    // A second start hands its request to the running panel (a plain start brings it in, as a click on
    // its tray icon does) and ends.
    QString folder_note;
    SingleInstance instance(SingleInstance::default_folder(&folder_note), SingleInstance::default_name());
    if (!folder_note.isEmpty())
        log_line(Logger::ERROR, folder_note);
    // A quit that does not end in time still leaves no lock or socket behind. Once the instance is gone
    // (it removed them itself), nothing is left to do.
    quit_deadline::start(MyPyQtForm::quit_deadline_ms, [&instance] { instance.remove_files(); });
    struct ForgetStepsAtReturn {
        ~ForgetStepsAtReturn() { quit_deadline::set_steps({}); }
    } forget_steps_at_return;
    QString instance_error;
    const SingleInstance::Claim claim = instance.claim(&instance_error, 3000, request_of(options.verb));
    for (const QString& note : instance.notes())
        log_line(Logger::ERROR, note);
    // Without a private folder for the lock, an X selection of the display stands in for it.
    std::unique_ptr<DisplayLock> display_lock;
    QString unguarded_notice;
    switch (claim) {
        case SingleInstance::Claim::handed_over:
            log_line(Logger::INFO, handed_over_line(options.verb));
            return 0;
        case SingleInstance::Claim::unreachable:
            log_line(Logger::ERROR, instance_error);
            return 1;
        case SingleInstance::Claim::unguarded: {
            log_line(Logger::ERROR, instance_error);
            display_lock = std::make_unique<DisplayLock>();
            QString display_error;
            switch (display_lock->claim(request_of(options.verb), &display_error)) {
                case DisplayLock::Claim::handed_over:
                    log_line(Logger::INFO, handed_over_line(options.verb));
                    return 0;
                case DisplayLock::Claim::first:
                    log_line(Logger::INFO,
                             QStringLiteral("单实例锁由X选择区 %1 代替").arg(DisplayLock::selection_name()));
                    break;
                case DisplayLock::Claim::unavailable:
                    log_line(Logger::ERROR, display_error);
                    display_lock.reset();
                    break;
            }
            unguarded_notice = unguarded_text(instance_error, display_lock != nullptr);
            break;
        }
        case SingleInstance::Claim::first:
            if (!instance_error.isEmpty())
                log_line(Logger::ERROR, instance_error);
            break;
    }
    // Nothing to slide out: a panel is not started just to be parked.
    if (options.verb == command_line::Verb::hide) {
        console::out(QStringLiteral("Vantor的桌面工具没有在运行, 无需隐藏面板"));
        return 0;
    }
    fonts::map_missing_families();
    fonts::use_panel_face_by_default();

    try {
        panel = std::make_unique<MyPyQtForm>(nullptr, true);
    } catch (const std::exception& e) {
        // SIGTERM and SIGINT close the box (see quit_signals above); either way the start has failed.
        const QString text = start_failure_text(QString::fromUtf8(e.what()), folder_error);
        log_line(Logger::ERROR, text);
        if (!quit_asked)
            message_box::error(nullptr, QStringLiteral("错误信息"), text);
        return 1;
    }
    // The X server gone: the day's record stored, the lock and the socket removed, before the toolkit
    // ends the process. Forgotten once main returns (its objects are gone then).
    x_gone::on_x_gone(
        [&panel, &instance] {
            panel->info_logger->error(QStringLiteral("X显示服务器已断开: 保存今天的喝水记录, 移除单实例锁后退出"));
            try {
                drink_counter::store_today(panel.get());
            } catch (const std::exception& e) {
                panel->info_logger->error(QString::fromUtf8(e.what()));
            }
            instance.release();
        },
        [&instance] { instance.remove_files(); });
    struct ForgetAtReturn {
        ~ForgetAtReturn() { x_gone::forget(); }
    } forget_at_return;
    // From here on, a quit cut off by its deadline still ends the log with the end line.
    quit_deadline::set_steps([&instance, end_line = panel->app_name + QStringLiteral("已退出")] {
        if (!quit_deadline::end_written())
            log_line(Logger::INFO, end_line);
        instance.remove_files();
    });
    if (!signals_error.isEmpty())
        panel->info_logger->error(signals_error);
    if (!platform_overridden.isEmpty())
        panel->info_logger->info(QStringLiteral("环境中设置了 QT_QPA_PLATFORM=%1: 面板仍通过XWayland(xcb)运行, "
                                                "Wayland窗口无法停靠在屏幕边缘")
                                     .arg(platform_overridden));
    if (const QString missing = fonts::missing_chinese_face(); !missing.isEmpty())
        panel->info_logger->error(missing);
    QObject::connect(&instance, &SingleInstance::activation_requested, panel.get(), &MyPyQtForm::bring_in);
    QObject::connect(&instance, &SingleInstance::command_requested, panel.get(), &MyPyQtForm::command_requested);
    if (display_lock) {
        QObject::connect(display_lock.get(), &DisplayLock::activation_requested, panel.get(), &MyPyQtForm::bring_in);
        QObject::connect(display_lock.get(), &DisplayLock::command_requested, panel.get(),
                         &MyPyQtForm::command_requested);
    }
    // Said on screen once the panel stands: the box waits for nothing the panel needs.
    if (!unguarded_notice.isEmpty())
        QTimer::singleShot(0, panel.get(), [unguarded_notice] {
            message_box::error(nullptr, QStringLiteral("错误信息"), unguarded_notice);
        });
    panel->show();
    if (window_system::is_x11())
        window_system::fix_legacy_title(panel->winId(), panel->windowTitle());
    if (quit_asked) {
        // Asked to end while starting (inside a box of the start-up, say): it ends now.
        panel->info_logger->info(QStringLiteral("启动时收到结束信号, 退出"));
        panel->quit_before();
        return 0;
    }
    // Started to show the panel (by a desktop's shortcut, say): it comes in once it stands.
    if (options.verb == command_line::Verb::toggle || options.verb == command_line::Verb::show)
        panel->bring_in();
    return app.exec();
}
