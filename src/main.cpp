// Entry point of the panel.
#include <QApplication>
#include <QDir>
#include <csignal>
#include <exception>

#include "my_pyqt_form.h"
#include "platform/app_folders.h"
#include "platform/console.h"
#include "platform/fonts.h"
#include "platform/single_instance.h"
#include "platform/window_system.h"
#include "util/logger.h"
#include "widgets/message_box.h"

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
// only X11 (XWayland included) lets a program do. Without it the program says so and ends, rather
// than crashing in the toolkit. A platform chosen on purpose (QT_QPA_PLATFORM) is left alone.
bool window_system_usable()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    QString reason;
    if (window_system::x11_display_reachable(&reason)) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    log_line(Logger::ERROR, QStringLiteral("Vantor的桌面工具需要X11桌面(或XWayland): %1").arg(reason));
    return false;
}

// The panel idles for days, repainting its clock once a second and nothing else. Two settings of Qt
// halve what that costs, and take nothing the panel uses: Qt's own event loop instead of GLib's (no
// GLib-based library runs in the panel), and repaints sent to the X server with the request instead
// of through shared memory (with shared memory Qt waits for the server before each repaint; the
// clock's few pixels cost less to send). A value the user set is kept. The variables are read while
// the application is made, then removed, so that programs the panel starts do not inherit them.
QList<QByteArray> choose_light_idle_settings()
{
    QList<QByteArray> chosen;
    for (const char* name : {"QT_NO_GLIB", "QT_XCB_NO_MITSHM"}) {
        if (!qEnvironmentVariableIsSet(name)) {
            qputenv(name, "1");
            chosen << name;
        }
    }
    return chosen;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A file size limit (ulimit -f) must fail a write with its error, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Started from the desktop's menu, the working folder is the home folder: the program works in its
    // own data folder instead. Everything it writes (log.log first) goes there; when that folder cannot
    // be had, it works where it was started and says so in that folder's log.
    QString folder_error;
    if (!app_folders::enter_working_folder(&folder_error))
        log_line(Logger::ERROR, folder_error);
    if (!window_system_usable())
        return 1;
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Nothing in the program draws with OpenGL. Without this, Qt loads the OpenGL driver for the first
    // window all the same: with Mesa's software driver, some 50 MB more and 50 ms more before it shows.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    const QList<QByteArray> idle_settings = choose_light_idle_settings();
    QApplication app(argc, argv);
    for (const QByteArray& name : idle_settings)
        qunsetenv(name.constData());
    // The tray icon and the small windows keep the program alive; closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start brings the running panel in, as a click on its tray icon does, and ends.
    SingleInstance instance(SingleInstance::default_folder(), SingleInstance::default_name());
    QString instance_error;
    switch (instance.claim(&instance_error)) {
        case SingleInstance::Claim::handed_over:
            log_line(Logger::INFO, QStringLiteral("Vantor的桌面工具已在运行: 已请它显示面板"));
            return 0;
        case SingleInstance::Claim::unreachable:
            log_line(Logger::ERROR, instance_error);
            return 1;
        case SingleInstance::Claim::unguarded:
        case SingleInstance::Claim::first:
            if (!instance_error.isEmpty())
                log_line(Logger::ERROR, instance_error);
            break;
    }
    fonts::map_missing_families();
    fonts::use_panel_face_by_default();

    std::unique_ptr<MyPyQtForm> panel;
    try {
        panel = std::make_unique<MyPyQtForm>();
    } catch (const std::exception& e) {
        message_box::error(nullptr, QStringLiteral("错误信息"),
                           QStringLiteral("启动失败: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::activation_requested, panel.get(), &MyPyQtForm::bring_in);
    panel->show();
    return app.exec();
}
