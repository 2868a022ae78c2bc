#include "module/icon_tool.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QImageReader>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "my_pyqt_form.h"
#include "platform/app_folders.h"
#include "platform/regular_file.h"
#include "platform/tray_host_watch.h"
#include "platform/window_system.h"
#include "util/logger.h"

namespace {
// Every size an icon file holds. Read as ICO by name: a reader left to guess would load every
// picture plugin to ask each whether the file is its kind.
QIcon icon_from(const QString& path)
{
    QIcon icon;
    // Checked before it is read: a FIFO or a device in the icon's place must not hang the start.
    QString why;
    const std::optional<QByteArray> bytes =
        regular_file::read_all(path, 16 * 1024 * 1024, &why, regular_file::Owner::installed);
    if (!bytes)
        return icon;
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    for (int i = 0; reader.jumpToImage(i) && reader.read(&image); ++i)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

// The icon file of the working directory comes first; without a usable one the copy built into the
// program is taken, so the tray never holds an empty slot that nobody can find or click.
QIcon program_icon()
{
    const QIcon from_file = icon_from(app_folders::data_file(QStringLiteral("img/icon/icon.ico")));
    if (!from_file.availableSizes().isEmpty())
        return from_file;
    return icon_from(QStringLiteral(":/img/icon/icon.ico"));
}

void make_tray_icon(MyPyQtForm* m, QMenu* menu)
{
    m->tray_icon = new QSystemTrayIcon(m);
    m->tray_icon->setIcon(m->sys_icon);
    m->tray_icon->setContextMenu(menu);
    // The program's name as a person reads it, where the tray shows one (the icon's tooltip).
    m->tray_icon->setToolTip(QStringLiteral("Vantor的桌面工具"));
    QObject::connect(m->tray_icon, &QSystemTrayIcon::activated, m,
                     [m](QSystemTrayIcon::ActivationReason reason) { m->show_hide_form(int(reason)); });
    m->tray_icon->show();
}

void log_refused_answer(MyPyQtForm* m, const QString& what)
{
    if (m->info_logger)
        m->info_logger->error(QStringLiteral("%1, 当作没有托盘").arg(what));
}
}  // namespace

void set_icon(MyPyQtForm* main_object)
{
    main_object->sys_icon = program_icon();
    main_object->setWindowIcon(main_object->sys_icon);
}

void set_tray_icon(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    auto* menu = new QMenu(m);
    // First, for the desktops whose tray opens the menu on a click (GNOME's AppIndicator): the way to
    // the panel itself. It says what it does now (panel_slid).
    m->panel_action = new QAction(QStringLiteral("显示面板"), m);
    QObject::connect(m->panel_action, &QAction::triggered, m,
                     [m] { m->command_requested(SingleInstance::Request::toggle); });
    menu->addAction(m->panel_action);
    const struct {
        const char* text;
        void (MyPyQtForm::*slot)();
    } entries[] = {
        {"城市选择", &MyPyQtForm::open_city_view},
        {"月历", &MyPyQtForm::open_month_view},
        {"喝水设置", &MyPyQtForm::open_drinking_setting_view},
        {"喝水记录", &MyPyQtForm::open_drinking_record_view},
        {"喝水提醒", nullptr},
        {"更新记录", &MyPyQtForm::open_update_view},
        {"说明", &MyPyQtForm::open_about_view},
        {"服务设置", &MyPyQtForm::open_service_setting_view},
        {"显示设置", &MyPyQtForm::open_display_setting_view},
        {"纪念日", &MyPyQtForm::open_personal_dates_view},
        {"退出", &MyPyQtForm::quit_before},
    };
    for (const auto& e : entries) {
        auto* action = new QAction(QString::fromUtf8(e.text), m);
        if (e.slot) {
            QObject::connect(action, &QAction::triggered, m, e.slot);
        } else {
            // Reminders on or off: checked while they are on (the reminder sets it, see drink_reminders).
            action->setCheckable(true);
            QObject::connect(action, &QAction::triggered, m, &MyPyQtForm::switch_drink_reminder);
            m->drink_reminder_action = action;
        }
        menu->addAction(action);
    }
    QObject::connect(menu, &QMenu::aboutToHide, m, &MyPyQtForm::tray_menu_closed);
    // In a Wayland session the only tray is a host on the session bus, and an icon made before the
    // host would never show (tray_host_watch.h): it is made when the host comes. On X11 it is made at
    // once; Qt docks it by itself in a tray that comes later.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // An answer of another shape is said once the log is open (the icon comes before it).
    QString refused;
    const bool host_now = window_system::wayland_session() && TrayHostWatch::host_registered_now(bus, &refused);
    if (!refused.isEmpty())
        QTimer::singleShot(0, m, [m, refused] { log_refused_answer(m, refused); });
    if (!window_system::wayland_session() || host_now) {
        make_tray_icon(m, menu);
        return;
    }
    auto* watch = new TrayHostWatch(bus, m);
    // Said by the question above already, when it was refused there.
    if (refused.isEmpty())
        QObject::connect(watch, &TrayHostWatch::answer_refused, m,
                         [m](const QString& what) { log_refused_answer(m, what); });
    QObject::connect(watch, &TrayHostWatch::host_ready, m, [m, menu, watch] {
        watch->deleteLater();
        make_tray_icon(m, menu);
        if (m->info_logger)
            m->info_logger->info(QStringLiteral("系统托盘已出现: 托盘图标已显示"));
    });
    watch->start();
}
