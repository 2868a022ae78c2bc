// Entry point of the panel.
#include <QApplication>
#include <exception>

#include "my_pyqt_form.h"
#include "platform/fonts.h"
#include "platform/message_box.h"

int main(int argc, char* argv[])
{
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
