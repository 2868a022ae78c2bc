/*
 * Keeps its own copy of the dates and edits it through one form that serves new and selected
 * entries alike. A row chosen in the list goes through fill_form into the fields, and form_date
 * reads the fields back; add, save_selected and remove_selected change dates_, rebuild the list
 * from it and emit dates_changed last. A list row is also the index into dates_, since fill_list
 * adds the rows in that order. new_on_ is valid only while the form is for a new date, and lets
 * calendar_switched convert that day.
 */
#include "personal_dates/personal_dates_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "calendar/lunar_calendar.h"

using personal_dates::Calendar;
using personal_dates::PersonalDate;

namespace {
// before_[i] is the box for offsets[i]: build makes the boxes in this order, and fill_form and
// form_date rely on it. With the first and last box ticked, form_date gives the list 1, 7.
constexpr int offsets[] = {1, 3, 7};
}

// The month and day boxes are still empty after build; start_new_on fills them by way of
// fill_form.
PersonalDatesWindow::PersonalDatesWindow(const QList<PersonalDate>& dates, Today today, QWidget* parent)
    : QWidget(parent, Qt::Window), dates_(dates), today_(std::move(today))
{
    setWindowTitle(QStringLiteral("Vantor的桌面工具 - 纪念日"));
    build();
    fill_list();
    start_new_on(today_());
}

void PersonalDatesWindow::build()
{
    auto* root = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setAccessibleName(QStringLiteral("纪念日列表"));
    list_->setMinimumHeight(120);
    root->addWidget(list_, 1);

    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setMaxLength(personal_dates::max_name_length);
    name_->setPlaceholderText(QStringLiteral("例如: 妈妈生日"));
    name_->setAccessibleName(QStringLiteral("名称"));
    form->addRow(QStringLiteral("名称"), name_);

    kind_ = new QComboBox(this);
    kind_->addItems({QStringLiteral("生日 (算岁数)"), QStringLiteral("纪念日 (算第几年)")});
    kind_->setAccessibleName(QStringLiteral("类型"));
    form->addRow(QStringLiteral("类型"), kind_);

    calendar_ = new QComboBox(this);
    calendar_->addItems({QStringLiteral("公历"), QStringLiteral("农历")});
    calendar_->setAccessibleName(QStringLiteral("历法"));
    form->addRow(QStringLiteral("历法"), calendar_);

    auto* date_row = new QHBoxLayout;
    month_ = new QComboBox(this);
    month_->setAccessibleName(QStringLiteral("月"));
    leap_ = new QCheckBox(QStringLiteral("闰月"), this);
    day_ = new QComboBox(this);
    day_->setAccessibleName(QStringLiteral("日"));
    date_row->addWidget(month_);
    date_row->addWidget(leap_);
    date_row->addWidget(day_);
    date_row->addStretch(1);
    form->addRow(QStringLiteral("日期"), date_row);

    auto* year_row = new QHBoxLayout;
    has_year_ = new QCheckBox(QStringLiteral("年份"), this);
    year_ = new QSpinBox(this);
    year_->setRange(1901, 2100);
    year_->setAccessibleName(QStringLiteral("年份"));
    once_ = new QCheckBox(QStringLiteral("只在这一年 (不每年重复)"), this);
    year_row->addWidget(has_year_);
    year_row->addWidget(year_);
    year_row->addWidget(once_);
    year_row->addStretch(1);
    form->addRow(QStringLiteral("起始"), year_row);

    auto* remind_row = new QHBoxLayout;
    on_day_ = new QCheckBox(QStringLiteral("当天"), this);
    remind_row->addWidget(on_day_);
    for (int offset : offsets) {
        auto* box = new QCheckBox(QStringLiteral("提前 %1 天").arg(offset), this);
        before_ << box;
        remind_row->addWidget(box);
    }
    at_ = new QTimeEdit(this);
    at_->setDisplayFormat(QStringLiteral("HH:mm"));
    at_->setAccessibleName(QStringLiteral("提醒时刻"));
    remind_row->addWidget(at_);
    remind_row->addStretch(1);
    form->addRow(QStringLiteral("提醒"), remind_row);
    root->addLayout(form);

    problem_ = new QLabel(this);
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    root->addWidget(problem_);

    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("添加"), this);
    save_ = new QPushButton(QStringLiteral("保存修改"), this);
    remove_ = new QPushButton(QStringLiteral("删除"), this);
    buttons->addWidget(add_);
    buttons->addWidget(save_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    root->addLayout(buttons);

    // Connected only now, because adding the first items to calendar_ already changes its current
    // index, and calendar_switched needs month_, day_ and leap_ to exist.
    connect(calendar_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PersonalDatesWindow::calendar_switched);
    connect(has_year_, &QCheckBox::toggled, year_, &QSpinBox::setEnabled);
    connect(list_, &QListWidget::currentRowChanged, this, &PersonalDatesWindow::selection_changed);
    connect(add_, &QPushButton::clicked, this, &PersonalDatesWindow::add);
    connect(save_, &QPushButton::clicked, this, &PersonalDatesWindow::save_selected);
    connect(remove_, &QPushButton::clicked, this, &PersonalDatesWindow::remove_selected);
}

void PersonalDatesWindow::fill_list()
{
    // Clearing the list would otherwise report a new current row and run selection_changed during
    // the rebuild. As that slot stays silent, the two buttons are switched off by hand below.
    const QSignalBlocker quiet(list_);
    list_->clear();
    const QDate today = today_();
    for (const PersonalDate& date : dates_) {
        QString text = date.name + QStringLiteral(" · ") + personal_dates::date_text(date);
        const QString countdown = personal_dates::countdown_text(date, today);
        if (!countdown.isEmpty())
            text += QStringLiteral(" · ") + countdown;
        list_->addItem(text);
    }
    save_->setEnabled(false);
    remove_->setEnabled(false);
}

// Rebuilds both boxes for the chosen calendar and keeps the chosen positions where they still
// exist. With the 31st chosen (index 30), a switch to the lunar calendar leaves 30 days, so the
// index is bound to 29, the last one. On the first call nothing is chosen yet (index -1) and both
// boxes go to 0.
void PersonalDatesWindow::fill_month_and_day_boxes()
{
    const bool lunar = calendar_->currentIndex() == 1;
    const QSignalBlocker quiet_month(month_);
    const QSignalBlocker quiet_day(day_);
    const int month = month_->currentIndex();
    const int day = day_->currentIndex();
    month_->clear();
    day_->clear();
    for (int m = 1; m <= 12; ++m)
        month_->addItem(lunar ? lunar_calendar::month_name(m, false) : QStringLiteral("%1月").arg(m));
    for (int d = 1; d <= (lunar ? 30 : 31); ++d)
        day_->addItem(lunar ? lunar_calendar::day_name(d) : QStringLiteral("%1日").arg(d));
    month_->setCurrentIndex(qMax(0, month));
    day_->setCurrentIndex(qBound(0, day, day_->count() - 1));
    leap_->setEnabled(lunar);
    if (!lunar)
        leap_->setChecked(false);
}

void PersonalDatesWindow::fill_form(const PersonalDate& date)
{
    name_->setText(date.name);
    kind_->setCurrentIndex(date.kind == personal_dates::Kind::birthday ? 0 : 1);
    {
        // Without the blocker calendar_switched would run and could put new_on_ into the boxes.
        // They are refilled by the call below instead, before month and day are set, as it decides
        // which items there are.
        const QSignalBlocker quiet(calendar_);
        calendar_->setCurrentIndex(date.calendar == Calendar::lunar ? 1 : 0);
    }
    fill_month_and_day_boxes();
    month_->setCurrentIndex(date.month - 1);
    day_->setCurrentIndex(date.day - 1);
    leap_->setChecked(date.leap);
    has_year_->setChecked(date.origin_year.has_value());
    // Set directly as well, because toggled is emitted only on a change: a box that was unticked
    // and stays so would leave the year field as it was.
    year_->setEnabled(date.origin_year.has_value());
    // For a date without a year this is only a starting value; form_date ignores it while the box
    // is unticked.
    year_->setValue(date.origin_year.value_or(today_().year()));
    once_->setChecked(!date.yearly);
    on_day_->setChecked(date.remind_on_day);
    for (int i = 0; i < before_.size(); ++i)
        before_[i]->setChecked(date.remind_days_before.contains(offsets[i]));
    at_->setTime(date.remind_at);
    problem_->clear();
}

PersonalDate PersonalDatesWindow::form_date() const
{
    PersonalDate date;
    date.name = personal_dates::clean_name(name_->text());
    date.kind = kind_->currentIndex() == 0 ? personal_dates::Kind::birthday : personal_dates::Kind::anniversary;
    date.calendar = calendar_->currentIndex() == 1 ? Calendar::lunar : Calendar::solar;
    date.month = month_->currentIndex() + 1;
    date.day = day_->currentIndex() + 1;
    date.leap = date.calendar == Calendar::lunar && leap_->isChecked();
    if (has_year_->isChecked())
        date.origin_year = year_->value();
    date.yearly = !once_->isChecked();
    date.remind_on_day = on_day_->isChecked();
    for (int i = 0; i < before_.size(); ++i)
        if (before_[i]->isChecked())
            date.remind_days_before << offsets[i];
    date.remind_at = at_->time();
    return date;
}

// An invalid day falls back to today. The selection is dropped under a blocker, so
// selection_changed does not run and the buttons are switched off here.
void PersonalDatesWindow::start_new_on(const QDate& day)
{
    new_on_ = day.isValid() ? day : today_();
    PersonalDate date;
    date.month = new_on_.month();
    date.day = new_on_.day();
    {
        const QSignalBlocker quiet(list_);
        list_->clearSelection();
        list_->setCurrentRow(-1);
    }
    save_->setEnabled(false);
    remove_->setEnabled(false);
    fill_form(date);
    name_->clear();
    name_->setFocus();
}

// The items are rebuilt first, since the indexes set afterwards refer to them. For a new date
// started on 10 February 2024, the lunar branch selects the first day of the first month, indexes
// 0 and 0; switching back selects indexes 1 and 9 from new_on_. For a selected date only the items
// change, and the positions are kept as far as they fit.
void PersonalDatesWindow::calendar_switched()
{
    fill_month_and_day_boxes();
    // A new date started on a day: the same day in the other calendar.
    if (!new_on_.isValid() || list_->currentRow() >= 0)
        return;
    if (calendar_->currentIndex() == 1) {
        const lunar_calendar::LunarDate lunar = lunar_calendar::from_solar(new_on_);
        if (!lunar.valid)
            return;
        month_->setCurrentIndex(lunar.month - 1);
        day_->setCurrentIndex(lunar.day - 1);
        leap_->setChecked(lunar.leap);
    } else {
        month_->setCurrentIndex(new_on_.month() - 1);
        day_->setCurrentIndex(new_on_.day() - 1);
    }
}

void PersonalDatesWindow::selection_changed()
{
    const int row = list_->currentRow();
    const bool chosen = row >= 0 && row < dates_.size();
    save_->setEnabled(chosen);
    remove_->setEnabled(chosen);
    if (chosen) {
        // The form now holds a stored date, so a change of calendar must not bring back the day a
        // new one was started on.
        new_on_ = QDate();
        fill_form(dates_[row]);
    }
}

// An empty text from problem() means the form can be stored; writing it to the label also removes
// an earlier message.
bool PersonalDatesWindow::form_usable()
{
    const QString problem = personal_dates::problem(form_date());
    problem_->setText(problem);
    return problem.isEmpty();
}

void PersonalDatesWindow::add()
{
    if (!form_usable())
        return;
    dates_ << form_date();
    fill_list();
    problem_->setText(QStringLiteral("已添加: %1").arg(dates_.last().name));
    // Emitted after the message is set, so that a slot calling show_problem directly replaces it.
    emit dates_changed(dates_);
}

void PersonalDatesWindow::save_selected()
{
    const int row = list_->currentRow();
    if (row < 0 || row >= dates_.size() || !form_usable())
        return;
    dates_[row] = form_date();
    fill_list();
    // The rebuild dropped the current row. Selecting it again runs selection_changed, which
    // refills the form from the stored entry and enables both buttons.
    list_->setCurrentRow(row);
    emit dates_changed(dates_);
}

void PersonalDatesWindow::remove_selected()
{
    const int row = list_->currentRow();
    if (row < 0 || row >= dates_.size())
        return;
    dates_.removeAt(row);
    fill_list();
    // The form still shows the removed entry and no row is current, so it starts over as a new
    // date.
    start_new_on(today_());
    emit dates_changed(dates_);
}

void PersonalDatesWindow::show_problem(const QString& problem) { problem_->setText(problem); }

// Escape closes the window without storing what is in the form; other keys keep QWidget's
// handling.
void PersonalDatesWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
