/*
 * Connects the panel to the user's personal dates, the import of holiday notices and the calendar
 * export. The panel's date book is the shared state: start() fills it from the stored file, the
 * reminder works on it, the dates window replaces its contents after an edit, and the export reads
 * it. start() has to run before minute_passed() has any effect, since it creates the reminder.
 * Windows are made on demand and owned by the panel, and results reach the log through the panel's
 * logger.
 */
#include "module/personal_dates_panel.h"

#include <QDBusConnection>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QSaveFile>
#include <QSpinBox>
#include <QSystemTrayIcon>

#include "calendar/day_kinds.h"
#include "calendar/ical_export.h"
#include "calendar/personal_date_book.h"
#include "config/personal_dates_file.h"
#include "holiday_import/holiday_import_window.h"
#include "month_view/month_view.h"
#include "my_pyqt_form.h"
#include "personal_dates/personal_date_reminder.h"
#include "personal_dates/personal_dates_window.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "util/logger.h"
#include "widgets/message_box.h"

namespace personal_dates_panel {

void start(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    m->personal_date_book->set_dates(personal_dates_file::load());
    // The reminder is given the book itself, already filled by the line above. The tray icon's
    // place is asked for through a function, so it is looked up at the time of the call; with no
    // icon, or a hidden one, the answer is an empty rectangle.
    m->personal_date_reminder = new PersonalDateReminder(
        *m->personal_date_book, [] { return clock_source::now(); }, m->sys_icon, QDBusConnection::sessionBus(),
        [m] { return m->tray_icon && m->tray_icon->isVisible() ? m->tray_icon->geometry() : QRect(); }, m);
    QObject::connect(m->personal_date_reminder, &PersonalDateReminder::log_info, m, [m](const QString& line) {
        if (m->info_logger)
            m->info_logger->info(line);
    });
    QObject::connect(m->personal_date_reminder, &PersonalDateReminder::log_error, m, [m](const QString& line) {
        if (m->info_logger)
            m->info_logger->error(line);
    });
    // Started last, so that lines it logs while starting already reach the two connections above.
    m->personal_date_reminder->start();
}

void minute_passed(MyPyQtForm* main_object)
{
    // The minute tick may come before start() has made the reminder; then there is nothing to do.
    if (main_object->personal_date_reminder)
        main_object->personal_date_reminder->minute_passed();
}

void open_window(MyPyQtForm* main_object, const QDate& day)
{
    MyPyQtForm* m = main_object;
    // The window is made once and kept, so a later call brings back the same one, and the signal
    // is connected only once. It receives the book's dates when it is made; after that, changes
    // flow from the window to the book.
    if (!m->personal_dates_win) {
        m->personal_dates_win = std::make_unique<PersonalDatesWindow>(m->personal_date_book->dates(),
                                                                      [] { return clock_source::now().date(); });
        QObject::connect(m->personal_dates_win.get(), &PersonalDatesWindow::dates_changed, m,
                         [m](const QList<personal_dates::PersonalDate>& dates) {
                             try {
                                 // The file is written first, but a failure here does not end the
                                 // handler: the book below still takes the new dates, so they hold
                                 // until the program ends, as the message tells the user.
                                 personal_dates_file::save(dates);
                             } catch (const Failure& e) {
                                 m->info_logger->error(QStringLiteral("纪念日保存失败: %1").arg(e.message()));
                                 m->personal_dates_win->show_problem(
                                     QStringLiteral("保存失败: %1 (这次的修改只在本次运行中有效)").arg(e.message()));
                             }
                             m->personal_date_book->set_dates(dates);
                             m->info_logger->info(QStringLiteral("纪念日已保存: %1 个").arg(dates.size()));
                         });
    }
    // The default argument is an invalid date, which leaves the window's form as it is.
    if (day.isValid())
        m->personal_dates_win->start_new_on(day);
    m->personal_dates_win->show();
    // The window may already be open behind others, where show() alone changes nothing.
    m->personal_dates_win->raise();
    m->personal_dates_win->activateWindow();
}

void open_import(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    // Each call makes a fresh window; the assignment destroys the previous one, and its connection
    // goes with it.
    m->holiday_import_win = std::make_unique<HolidayImportWindow>([] { return clock_source::now().date(); });
    QObject::connect(
        m->holiday_import_win.get(), &HolidayImportWindow::written, m, [m](const year_file::YearFile& file) {
            m->day_kinds->set_year_file(file);
            m->info_logger->info(QStringLiteral("放假通知已导入: 节假日年度文件 %1 已更新").arg(file.year));
        });
    m->holiday_import_win->show();
}

void export_calendar(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    // The dialogs belong to the month window when there is one, otherwise to the panel. The cast
    // gives both branches a common pointer type.
    QWidget* parent = m->month_win ? static_cast<QWidget*>(m->month_win.get()) : m;
    QDialog span(parent);
    span.setWindowTitle(QStringLiteral("导出日历"));
    auto* form = new QFormLayout(&span);
    const int year = clock_source::now().date().year();
    auto* from = new QSpinBox(&span);
    auto* to = new QSpinBox(&span);
    for (QSpinBox* box : {from, to}) {
        // The range must be set before the values: a spin box starts with a maximum of 99 and
        // would cut a year down to that.
        box->setRange(1901, 2100);
        box->setSuffix(QStringLiteral("年"));
    }
    from->setValue(year);
    // Proposes this year and the next, so 2025 gives 2025 to 2026; in 2100 both boxes show 2100.
    to->setValue(qMin(2100, year + 1));
    from->setAccessibleName(QStringLiteral("从"));
    to->setAccessibleName(QStringLiteral("到"));
    form->addRow(QStringLiteral("从"), from);
    form->addRow(QStringLiteral("到"), to);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &span);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &span, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &span, &QDialog::reject);
    if (span.exec() != QDialog::Accepted)
        return;
    // The boxes may be filled in either order: from 2027 to 2025 is exported as 2025 to 2027.
    const int first = qMin(from->value(), to->value());
    const int last = qMax(from->value(), to->value());
    const QString suggested = QDir::home().filePath(QStringLiteral("Vantor日历-%1-%2.ics").arg(first).arg(last));
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("导出日历"), suggested,
                                                      QStringLiteral("iCalendar (*.ics)"));
    // An empty path means the file dialog was cancelled, and nothing has been built or written
    // yet.
    if (path.isEmpty())
        return;
    const QByteArray bytes =
        ical_export::calendar(*m->day_kinds, m->personal_date_book->dates(), {first, last}, clock_source::now());
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening,
    // writing or committing fails, an existing file at the path keeps its old contents. A short
    // write counts as a failure too, hence the comparison with the full size.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        message_box::error(parent, QStringLiteral("失败"),
                           QStringLiteral("日历导出失败: %1: %2").arg(path, file.errorString()));
        return;
    }
    m->info_logger->info(QStringLiteral("日历已导出: %1 (%2 到 %3 年)").arg(path).arg(first).arg(last));
}

}  // namespace personal_dates_panel
