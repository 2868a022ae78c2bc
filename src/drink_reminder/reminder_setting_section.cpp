/*
 * Shows a ReminderSetting in form widgets and reads it back from them. set_setting fills the
 * widgets, setting builds a new value from their present state, and problem checks that value
 * before it is stored. Nothing is saved here.
 */
#include "drink_reminder/reminder_setting_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>

const QList<int>& ReminderSettingSection::offered_minutes()
{
    // Kept ascending, since set_setting looks for the place of another interval by comparing in
    // order.
    static const QList<int> minutes{30, 45, 60, 90, 120};
    return minutes;
}

ReminderSettingSection::ReminderSettingSection(QWidget* parent) : QGroupBox(QStringLiteral("喝水提醒"), parent)
{
    enabled_ = new QCheckBox(QStringLiteral("按时提醒我喝水"), this);
    minutes_ = new QComboBox(this);
    // The number goes along as item data, which is what findData and currentData work with; the
    // text is only for show.
    for (int m : offered_minutes())
        minutes_->addItem(QStringLiteral("%1分钟").arg(m), m);
    minutes_->setAccessibleName(QStringLiteral("提醒间隔"));
    from_ = new QTimeEdit(this);
    to_ = new QTimeEdit(this);
    for (QTimeEdit* edit : {from_, to_})
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
    from_->setAccessibleName(QStringLiteral("提醒开始时间"));
    to_->setAccessibleName(QStringLiteral("提醒结束时间"));
    workdays_ = new QCheckBox(QStringLiteral("只在工作日"), this);

    auto* hours = new QHBoxLayout;
    hours->addWidget(from_);
    hours->addWidget(new QLabel(QStringLiteral("至"), this));
    hours->addWidget(to_);
    auto* layout = new QFormLayout(this);
    layout->addRow(enabled_);
    layout->addRow(QStringLiteral("每隔"), minutes_);
    layout->addRow(QStringLiteral("时段"), hours);
    layout->addRow(workdays_);
    connect(enabled_, &QCheckBox::toggled, this, &ReminderSettingSection::follow_enabled);
    // Comes last, as it needs all the widgets to exist.
    set_setting(ReminderSetting());
}

void ReminderSettingSection::follow_enabled()
{
    for (QWidget* w : std::initializer_list<QWidget*>{minutes_, from_, to_, workdays_})
        w->setEnabled(enabled_->isChecked());
}

void ReminderSettingSection::set_setting(const ReminderSetting& setting)
{
    enabled_->setChecked(setting.enabled);
    int index = minutes_->findData(setting.minutes);
    if (index < 0) {
        // An interval set in the file by hand is offered as it is, in its place among the others.
        index = 0;
        // With 50 minutes the loop passes 30 and 45 and stops at 60, so 50 goes in at index 2; one
        // above 120 goes to the end.
        while (index < minutes_->count() && minutes_->itemData(index).toInt() < setting.minutes)
            ++index;
        minutes_->insertItem(index, QStringLiteral("%1分钟").arg(setting.minutes), setting.minutes);
    }
    minutes_->setCurrentIndex(index);
    from_->setTime(setting.from);
    to_->setTime(setting.to);
    workdays_->setChecked(setting.workdays_only);
    // Called directly because toggled is not emitted when the box already had this state, as with
    // a first setting that is off.
    follow_enabled();
}

ReminderSetting ReminderSettingSection::setting() const
{
    ReminderSetting setting;
    setting.enabled = enabled_->isChecked();
    setting.minutes = minutes_->currentData().toInt();
    // Rebuilt from hour and minute, so seconds hidden by the HH:mm format do not get into the
    // setting.
    setting.from = QTime(from_->time().hour(), from_->time().minute());
    setting.to = QTime(to_->time().hour(), to_->time().minute());
    setting.workdays_only = workdays_->isChecked();
    return setting;
}

QString ReminderSettingSection::problem() const
{
    const ReminderSetting s = setting();
    // Equal times are refused, and so are hours across midnight such as 22:00 to 06:00, even while
    // reminders are switched off.
    if (!(s.from < s.to))
        return QStringLiteral("提醒时段的开始时间须早于结束时间");
    return QString();
}
