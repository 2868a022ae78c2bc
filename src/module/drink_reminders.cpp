#include "module/drink_reminders.h"

#include <QAction>
#include <QDBusConnection>
#include <QSignalBlocker>
#include <QSystemTrayIcon>

#include "drink_reminder/drink_reminder.h"
#include "module/panel_drink_count.h"
#include "my_pyqt_form.h"
#include "platform/clock.h"
#include "util/logger.h"

namespace drink_reminders {

void start(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    const auto tray_area = [m] {
        return m->tray_icon && m->tray_icon->isVisible() ? m->tray_icon->geometry() : QRect();
    };
    m->drink_reminder = new DrinkReminder(
        *m->day_kinds, [] { return clock_source::now(); }, panel_drink_count::of(m), tray_area, m->sys_icon,
        QDBusConnection::sessionBus(), m);
    QObject::connect(m->drink_reminder, &DrinkReminder::log_info, m, [m](const QString& line) {
        if (m->info_logger)
            m->info_logger->info(line);
    });
    QObject::connect(m->drink_reminder, &DrinkReminder::log_error, m, [m](const QString& line) {
        if (m->info_logger)
            m->info_logger->error(line);
    });
    QObject::connect(m->drink_reminder, &DrinkReminder::enabled_changed, m, [m](bool on) {
        if (m->drink_reminder_action) {
            const QSignalBlocker quiet(m->drink_reminder_action);
            m->drink_reminder_action->setChecked(on);
        }
    });
    m->drink_reminder->start();
    if (m->drink_reminder_action)
        m->drink_reminder_action->setChecked(m->drink_reminder->enabled());
}

void minute_passed(MyPyQtForm* main_object)
{
    if (main_object->drink_reminder)
        main_object->drink_reminder->minute_passed();
}

void switch_on(MyPyQtForm* main_object, bool on)
{
    if (main_object->drink_reminder)
        main_object->drink_reminder->set_enabled(on);
}

void setting_saved(MyPyQtForm* main_object)
{
    if (main_object->drink_reminder)
        main_object->drink_reminder->reload();
}

}  // namespace drink_reminders
