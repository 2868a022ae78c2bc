// The windows of the user's own dates and of the notice: the month view's marks, names and lines for the
// dates of the book; the 纪念日 window's form, used as a person uses it; the import window's reading,
// preview and writing.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include "calendar/day_kinds.h"
#include "calendar/personal_date_book.h"
#include "config/display_setting.h"
#include "display_settings/display_settings_window.h"
#include "holiday_import/holiday_import_window.h"
#include "month_view/day_cell.h"
#include "month_view/month_view.h"
#include "personal_dates/personal_dates_window.h"
#include "workdir.h"

using personal_dates::PersonalDate;

namespace {

const QDate today(2026, 4, 12);

PersonalDate mother()
{
    PersonalDate date;
    date.name = QStringLiteral("妈妈生日");
    date.calendar = personal_dates::Calendar::lunar;
    date.month = 3;
    date.day = 8;
    date.origin_year = 1964;
    return date;
}

const DayCell* cell_of(const MonthView& view, const QDate& date)
{
    for (const DayCell* cell : view.cells())
        if (cell->day().date == date)
            return cell;
    return nullptr;
}

QString accessible_name(const QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
    return face ? face->text(QAccessible::Name) : QString();
}

bool shows(const QWidget& window, const QString& text)
{
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window) && label->text().contains(text))
            return true;
    return false;
}

QPushButton* button(const QWidget& window, const QString& text)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QComboBox* box(const QWidget& window, const QString& name)
{
    for (QComboBox* b : window.findChildren<QComboBox*>())
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

// Chooses an entry of a combo box by keys, as a person does with the box focused.
void choose(QComboBox* combo, int index)
{
    combo->setFocus();
    const int steps = index - combo->currentIndex();
    for (int i = 0; i < qAbs(steps); ++i)
        QTest::keyClick(combo, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(combo->currentIndex(), index);
}

}  // namespace

class TestPersonalDatesWindows : public QObject {
    Q_OBJECT

private slots:
    // 农历三月初八 of 2026 is 24 April: its cell has the mark and the name, the selected day's lines name it
    // with its age, and the next dates are counted down.
    void month_view_shows_the_dates()
    {
        DayKinds kinds;
        PersonalDateBook book;
        book.set_dates({mother()});
        MonthView view(kinds, [] { return today; });
        view.set_personal_dates(&book);
        const QDate birthday(2026, 4, 24);
        const DayCell* cell = cell_of(view, birthday);
        QVERIFY(cell);
        QCOMPARE(cell->day().personal, QStringList{QStringLiteral("妈妈生日 (农历三月初八) · 62 岁")});
        QVERIFY2(accessible_name(cell).endsWith(QStringLiteral("妈妈生日 (农历三月初八) · 62 岁")),
                 qPrintable(accessible_name(cell)));
        QVERIFY(cell_of(view, birthday.addDays(1))->day().personal.isEmpty());
        QVERIFY(shows(view, QStringLiteral("距妈妈生日还有 12 天")));
        QVERIFY(!shows(view, QStringLiteral("62 岁")));
        view.select_day(birthday);
        QVERIFY(shows(view, QStringLiteral("妈妈生日 (农历三月初八) · 62 岁")));

        // The mark is painted: the corner differs from a cell without one.
        view.resize(view.sizeHint());
        const QImage with = const_cast<DayCell*>(cell)->grab().toImage();
        const QImage without = const_cast<DayCell*>(cell_of(view, birthday.addDays(1)))->grab().toImage();
        const QRect mark = cell->personal_mark_rect();
        QVERIFY(with.copy(mark) != without.copy(mark));

        // A change of the book redraws the view.
        book.set_dates({});
        QVERIFY(cell_of(view, birthday)->day().personal.isEmpty());
        QVERIFY(!shows(view, QStringLiteral("妈妈生日")));
    }

    // A 农历 birthday added through the form: the day it was started on becomes its lunar date.
    void window_adds_a_lunar_date()
    {
        PersonalDatesWindow window({}, [] { return today; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy changed(&window, &PersonalDatesWindow::dates_changed);
        window.start_new_on(QDate(2026, 4, 24));
        // Chinese comes in through the input method, as one committed text.
        window.findChild<QLineEdit*>()->insert(QStringLiteral("妈妈生日"));
        choose(box(window, QStringLiteral("历法")), 1);
        QCOMPARE(box(window, QStringLiteral("月"))->currentText(), QStringLiteral("三月"));
        QCOMPARE(box(window, QStringLiteral("日"))->currentText(), QStringLiteral("初八"));
        window.findChildren<QCheckBox*>().at(1)->click();  // 年份
        QSpinBox* year = window.findChild<QSpinBox*>();
        year->setFocus();
        year->selectAll();
        QTest::keyClicks(year, QStringLiteral("1964"));
        QTest::mouseClick(button(window, QStringLiteral("添加")), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        const QList<PersonalDate> dates = window.dates();
        QCOMPARE(dates.size(), 1);
        PersonalDate expected = mother();
        QVERIFY(dates[0] == expected);
        QCOMPARE(window.findChild<QListWidget*>()->count(), 1);
        QVERIFY(window.findChild<QListWidget*>()->item(0)->text().contains(QStringLiteral("距妈妈生日还有 12 天")));
    }

    // A date that cannot be is refused with why, and nothing changes.
    void window_refuses_a_date_that_cannot_be()
    {
        PersonalDatesWindow window({}, [] { return today; });
        QSignalSpy changed(&window, &PersonalDatesWindow::dates_changed);
        window.findChild<QLineEdit*>()->insert(QStringLiteral("生日"));
        box(window, QStringLiteral("历法"))->setCurrentIndex(1);
        box(window, QStringLiteral("月"))->setCurrentIndex(3);
        window.findChildren<QCheckBox*>().at(0)->setChecked(true);  // 闰月
        window.findChildren<QCheckBox*>().at(1)->setChecked(true);  // 年份
        window.findChild<QSpinBox*>()->setValue(2021);
        QTest::mouseClick(button(window, QStringLiteral("添加")), Qt::LeftButton);
        QCOMPARE(changed.size(), 0);
        QVERIFY(shows(window, QStringLiteral("农历 2021 年没有闰四月")));
    }

    // Editing and removing the selected date.
    void window_changes_and_removes()
    {
        PersonalDatesWindow window({mother()}, [] { return today; });
        QSignalSpy changed(&window, &PersonalDatesWindow::dates_changed);
        QListWidget* list = window.findChild<QListWidget*>();
        list->setCurrentRow(0);
        QCOMPARE(window.findChild<QLineEdit*>()->text(), QStringLiteral("妈妈生日"));
        window.findChild<QLineEdit*>()->setText(QStringLiteral("母亲生日"));
        QTest::mouseClick(button(window, QStringLiteral("保存修改")), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(window.dates().size(), 1);
        QCOMPARE(window.dates().at(0).name, QStringLiteral("母亲生日"));
        QCOMPARE(window.dates().at(0).month, 3);
        list->setCurrentRow(0);
        QTest::mouseClick(button(window, QStringLiteral("删除")), Qt::LeftButton);
        QCOMPARE(changed.size(), 2);
        QVERIFY(window.dates().isEmpty());
    }

    // 每周第一天 in 显示设置: stored, read back (a file from before it reads as Monday), followed by the view.
    void weeks_from_sunday()
    {
        TempWorkdir dir;
        dir.write(QStringLiteral("config/display_setting.json"), R"({"appearance": "dark", "screen": ""})");
        QCOMPARE(get_display_setting().first_weekday, Qt::Monday);
        DisplaySettingsWindow settings(get_display_setting(), {}, QStringLiteral("浅色"));
        QComboBox* week_start = settings.week_start_box();
        QCOMPARE(week_start->currentText(), QStringLiteral("周一"));
        week_start->setCurrentIndex(1);
        QCOMPARE(settings.choice().first_weekday, Qt::Sunday);
        QCOMPARE(settings.choice().appearance, DisplaySetting::Appearance::dark);
        set_display_setting(settings.choice());
        QVERIFY(dir.read(QStringLiteral("config/display_setting.json")).contains(R"("week_start": "sunday")"));
        QCOMPARE(get_display_setting().first_weekday, Qt::Sunday);

        DayKinds kinds;
        MonthView view(kinds, [] { return today; });
        QCOMPARE(view.cells().first()->day().date, QDate(2026, 3, 30));  // the Monday before 1 April
        view.set_first_weekday(Qt::Sunday);
        QCOMPARE(view.cells().first()->day().date, QDate(2026, 3, 29));
        QCOMPARE(view.cells().at(6)->day().date.dayOfWeek(), 6);
        QStringList headers;
        for (const QLabel* label : view.findChildren<QLabel*>())
            if (label->accessibleName().startsWith(QStringLiteral("星期")))
                headers << label->text();
        QCOMPARE(headers.join(QString()), QStringLiteral("日一二三四五六"));
        // A month whose first day is a Sunday starts the grid with it.
        view.show_month(2026, 3);
        QCOMPARE(view.cells().first()->day().date, QDate(2026, 3, 1));
        view.set_first_weekday(Qt::Monday);
        QCOMPARE(view.cells().first()->day().date, QDate(2026, 2, 23));
    }

    // The notice pasted, read, previewed in a month view of its own and written.
    void import_window()
    {
        TempWorkdir dir;
        QFile notice(fixture_path(QStringLiteral("holiday_notice/2026.txt")));
        QVERIFY(notice.open(QIODevice::ReadOnly));
        HolidayImportWindow window([] { return today; });
        QSignalSpy written(&window, &HolidayImportWindow::written);
        QPushButton* write = button(window, QStringLiteral("写入"));
        QVERIFY(!write->isEnabled());

        // A text that is not whole is refused, and cannot be written.
        QString text = QString::fromUtf8(notice.readAll());
        window.text_box()->setPlainText(QString(text).remove(QStringLiteral("三、清明节")));
        QTest::mouseClick(button(window, QStringLiteral("读取")), Qt::LeftButton);
        QVERIFY(shows(window, QStringLiteral("没有写入任何文件")));
        QVERIFY(!write->isEnabled());

        window.text_box()->setPlainText(text);
        QTest::mouseClick(button(window, QStringLiteral("读取")), Qt::LeftButton);
        QVERIFY(shows(window, QStringLiteral("春节: 放假 2月15日至2月23日 (9天)")));
        QTest::mouseClick(button(window, QStringLiteral("在月历中预览")), Qt::LeftButton);
        QVERIFY(window.preview());
        QCOMPARE(window.preview()->selected_day(), QDate(2026, 1, 1));
        window.preview()->show_month(2026, 2);
        QCOMPARE(cell_of(*window.preview(), QDate(2026, 2, 14))->day().badge, QStringLiteral("班"));
        QCOMPARE(cell_of(*window.preview(), QDate(2026, 2, 15))->day().kind.source, DaySource::year_file);
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("holidays/2026.json"))));
        QTest::mouseClick(write, Qt::LeftButton);
        QCOMPARE(written.size(), 1);
        QVERIFY(QFile::exists(dir.file(QStringLiteral("holidays/2026.json"))));
    }
};

QTEST_MAIN(TestPersonalDatesWindows)
#include "test_personal_dates_windows.moc"
