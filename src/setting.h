#pragma once
// The drinking settings window: the daily target (1 to 100 cups) and the ring's text mode, and the
// drinking reminder's setting below them (config/drink_reminder.json).
#include <QString>

#include "setting_form.h"
#include "widgets/frameless_window.h"

class ReminderSettingSection;

class SettingWindow : public FramelessWindow, public setting_form::Ui_Form {
    Q_OBJECT

public:
    // Shows the stored setting (writing the default file when there is none).
    explicit SettingWindow(QWidget* parent = nullptr);

    ReminderSettingSection* reminder_section() const { return reminder_section_; }

signals:
    // Emitted with "success" once a confirmed setting is stored.
    void setting_signal(const QString& info);

public slots:
    // Stores the chosen target and mode and the reminder's setting, tells the panel, then confirms with a
    // message box.
    void push_button_ok_click();

private:
    ReminderSettingSection* reminder_section_;
};
