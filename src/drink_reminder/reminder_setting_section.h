#pragma once
// The reminder's part of the drinking settings window: on or off, the interval (30 to 120 minutes, and
// whatever other one the file holds), the hours, and working days only.
#include <QGroupBox>

#include "calendar/reminder_timing.h"

class QCheckBox;
class QComboBox;
class QTimeEdit;

class ReminderSettingSection : public QGroupBox {
    Q_OBJECT

public:
    // The intervals offered, in minutes.
    static const QList<int>& offered_minutes();

    explicit ReminderSettingSection(QWidget* parent = nullptr);

    void set_setting(const ReminderSetting& setting);
    ReminderSetting setting() const;
    // What keeps the setting from being stored (the hours end before they begin), or empty.
    QString problem() const;

    QCheckBox* enabled_box() const { return enabled_; }
    QComboBox* minutes_box() const { return minutes_; }
    QTimeEdit* from_edit() const { return from_; }
    QTimeEdit* to_edit() const { return to_; }
    QCheckBox* workdays_box() const { return workdays_; }

private:
    void follow_enabled();

    QCheckBox* enabled_;
    QComboBox* minutes_;
    QTimeEdit* from_;
    QTimeEdit* to_;
    QCheckBox* workdays_;
};
