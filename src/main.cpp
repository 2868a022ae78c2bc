// Entry point of the panel.
#include <QApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <exception>

#include "my_pyqt_form.h"
#include "platform/fonts.h"
#include "platform/message_box.h"
#include "platform/window_system.h"
#include "util/logger.h"

namespace {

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
    const QString message = QStringLiteral("Vantor的桌面工具需要X11桌面(或XWayland): %1").arg(reason);
    try {
        // The log says it once, as a record line on standard error and in log.log.
        Logger(QDir::current().filePath(QStringLiteral("log.log")), Logger::ERROR, Logger::DEBUG).error(message);
    } catch (const std::exception&) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A file size limit (ulimit -f) must fail a write with its error, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!window_system_usable())
        return 1;
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    // The tray icon and the small windows keep the program alive; closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    fonts::map_missing_families();

    std::unique_ptr<MyPyQtForm> panel;
    try {
        panel = std::make_unique<MyPyQtForm>();
    } catch (const std::exception& e) {
        message_box::error(nullptr, QStringLiteral("错误信息"),
                           QStringLiteral("启动失败: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    panel->show();
    return app.exec();
}
