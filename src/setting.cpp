#include "setting.h"

#include <exception>

#include "config/drink_reminder_setting.h"
#include "config/drinking_setting.h"
#include "config/json_file.h"
#include "drink_reminder/reminder_setting_section.h"
#include "platform/json_value.h"
#include "widgets/message_box.h"

namespace {
const QString counting_up = QStringLiteral("正着计数");
const QString counting_down = QStringLiteral("倒着计数");
}  // namespace

SettingWindow::SettingWindow(QWidget* parent) : FramelessWindow(parent)
{
    setupUi(this);
    titleBar->raise();
    setWindowFlags(windowFlags() | Qt::Tool);
    setWindowTitle(QStringLiteral("Vantor的桌面工具 - 喝水设置"));
    connect(push_button_ok, &QPushButton::clicked, this, &SettingWindow::push_button_ok_click);

    int target = 8;
    QString mode = QStringLiteral("positive");
    try {
        const nlohmann::ordered_json setting = get_drinking_setting();
        if (const auto stored = drinking_count_value(setting.at("drinking_count")))
            target = *stored;
        mode = json_value::text_of(setting.at("view_message"));
    } catch (const std::exception& e) {
        // The window opens with the defaults; what went wrong is in the log.
        json_file::log_error(QString::fromUtf8(e.what()));
    }
    spin_box_drinking_count->setValue(target);  // clamped to 1..100 by the spin box
    combo_box_view_message->setCurrentText(mode == QLatin1String("positive") ? counting_up : counting_down);

    // The reminder's part under the target and the mode, the confirm button under it; the window as
    // large as the desktop's font makes its texts.
    reminder_section_ = new ReminderSettingSection(this);
    layout_window->insertWidget(layout_window->indexOf(push_button_ok), reminder_section_);
    layout_window->setSizeConstraint(QLayout::SetMinimumSize);
    resize(sizeHint().expandedTo(minimumSize()));
    layout_window->activate();
    try {
        reminder_section_->set_setting(get_drink_reminder_setting());
    } catch (const std::exception& e) {
        json_file::log_error(QString::fromUtf8(e.what()));
    }
}

void SettingWindow::push_button_ok_click()
{
    const QString mode =
        combo_box_view_message->currentText() == counting_up ? QStringLiteral("positive") : QStringLiteral("negative");
    // Takes a number still being typed; text that is no number leaves the last valid value.
    spin_box_drinking_count->interpretText();
    const int target = spin_box_drinking_count->value();
    // Nothing is stored while a part of the window holds what cannot be stored.
    const QString problem = reminder_section_->problem();
    if (!problem.isEmpty()) {
        message_box::error(this, QStringLiteral("错误信息"), problem);
        return;
    }
    try {
        set_drinking_setting(nlohmann::ordered_json{{"drinking_count", target}, {"view_message", mode.toStdString()}});
    } catch (const std::exception& e) {
        json_file::log_error(QStringLiteral("保存喝水设置失败,错误信息:%1").arg(QString::fromUtf8(e.what())));
        message_box::error(this, QStringLiteral("错误信息"), QStringLiteral("保存喝水设置失败,请稍后重试"));
        return;
    }
    bool reminder_stored = true;
    try {
        set_drink_reminder_setting(reminder_section_->setting());
    } catch (const std::exception& e) {
        reminder_stored = false;
        json_file::log_error(QStringLiteral("保存喝水提醒设置失败,错误信息:%1").arg(QString::fromUtf8(e.what())));
    }
    // The target and mode are stored: the panel takes them (and the reminder's setting as stored).
    emit setting_signal(QStringLiteral("success"));
    if (!reminder_stored) {
        message_box::error(this, QStringLiteral("错误信息"),
                           QStringLiteral("喝水目标已保存, 但喝水提醒设置没能保存,请稍后重试"));
        return;
    }
    message_box::information(this, QStringLiteral("成功"), QStringLiteral("喝水设置成功"));
}
