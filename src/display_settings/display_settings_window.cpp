/*
 * Builds a small form from the current display choice and reports the new one through a signal,
 * without storing or applying it. Each combo box carries the setting's value as item data, and
 * choice() reads that data back, so the texts shown can change freely. The login box is apart from
 * this: its state comes from autostart and is written there directly by accept(). Button and Enter
 * both end in accept(), while cancel and Esc close the window and change nothing.
 */
#include "display_settings/display_settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/autostart.h"
#include "widgets/message_box.h"

namespace {

const struct {
    DisplaySetting::Appearance appearance;
    const char* text;
} appearances[] = {
    {DisplaySetting::Appearance::system, "跟随系统"},
    {DisplaySetting::Appearance::light, "浅色"},
    {DisplaySetting::Appearance::dark, "深色"},
};

}  // namespace

DisplaySettingsWindow::DisplaySettingsWindow(const DisplaySetting& current,
                                             const std::vector<window_system::Monitor>& monitors,
                                             const QString& system_look, QWidget* parent)
    : QWidget(parent, Qt::Window),
      appearance_(new QComboBox(this)),
      screen_(new QComboBox(this)),
      week_start_(new QComboBox(this)),
      note_(new QLabel(this)),
      login_(new QCheckBox(QStringLiteral("登录时启动"), this)),
      ok_(new QPushButton(QStringLiteral("确定"), this))
{
    // Lets the setting travel as a signal argument through queued connections, which need a
    // registered type.
    qRegisterMetaType<DisplaySetting>();
    setWindowTitle(QStringLiteral("Vantor的桌面工具 - 显示设置"));
    setObjectName(QStringLiteral("display_settings_window"));
    appearance_->setObjectName(QStringLiteral("combo_box_appearance"));
    screen_->setObjectName(QStringLiteral("combo_box_screen"));
    for (const auto& a : appearances) {
        appearance_->addItem(QString::fromUtf8(a.text), int(a.appearance));
        // The item just added is the last one, so its index is count() - 1.
        if (a.appearance == current.appearance)
            appearance_->setCurrentIndex(appearance_->count() - 1);
    }
    appearance_->setAccessibleName(QStringLiteral("外观"));

    // Empty data stands for the primary monitor, whichever that is at the time, and not for a
    // fixed name.
    screen_->addItem(QStringLiteral("主显示器"), QString());
    bool listed = current.screen.isEmpty();
    for (const window_system::Monitor& m : monitors) {
        // A monitor without a name would carry the same empty data as the primary entry and could
        // not be told from it.
        if (m.name.isEmpty())
            continue;
        screen_->addItem(QStringLiteral("%1 (%2×%3%4)")
                             .arg(m.name)
                             .arg(m.geometry.width())
                             .arg(m.geometry.height())
                             .arg(m.primary ? QStringLiteral(", 主显示器") : QString()),
                         m.name);
        if (m.name == current.screen) {
            screen_->setCurrentIndex(screen_->count() - 1);
            listed = true;
        }
    }
    // With "B" stored and only "A" connected, the rows are primary, A and B, and B at index 2 is
    // selected. Without this row the box would stay on the primary, and confirming any other
    // change would lose the stored name.
    if (!listed) {
        // Kept by name while it is not there: the panel shows on the primary meanwhile.
        screen_->addItem(QStringLiteral("%1 (未连接, 现在显示在主显示器)").arg(current.screen), current.screen);
        screen_->setCurrentIndex(screen_->count() - 1);
    }
    screen_->setAccessibleName(QStringLiteral("显示在"));

    week_start_->setObjectName(QStringLiteral("combo_box_week_start"));
    week_start_->addItem(QStringLiteral("周一"), int(Qt::Monday));
    week_start_->addItem(QStringLiteral("周日"), int(Qt::Sunday));
    // The indexes follow the order of the two addItem() calls above. A stored day other than
    // Sunday shows as Monday.
    week_start_->setCurrentIndex(current.first_weekday == Qt::Sunday ? 1 : 0);
    week_start_->setAccessibleName(QStringLiteral("每周第一天"));

    note_->setObjectName(QStringLiteral("label_system_look"));
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setText(QStringLiteral("跟随系统: %1").arg(system_look));

    login_->setObjectName(QStringLiteral("check_box_login"));
    login_->setToolTip(autostart::entry_path());
    // As it is now: the entry may have been made, removed or switched off elsewhere.
    login_->setChecked(autostart::enabled());

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("外观"), appearance_);
    form->addRow(QString(), note_);
    form->addRow(QStringLiteral("显示在"), screen_);
    form->addRow(QStringLiteral("每周第一天"), week_start_);
    form->addRow(QString(), login_);
    auto* buttons = new QDialogButtonBox(this);
    ok_->setObjectName(QStringLiteral("push_button_ok"));
    ok_->setDefault(true);
    buttons->addButton(ok_, QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("push_button_cancel"));
    connect(ok_, &QPushButton::clicked, this, &DisplaySettingsWindow::accept);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // 360 wide at the default font, wider where the desktop's font needs it (an explicit minimum
    // would squeeze the labels instead).
    resize(sizeHint().expandedTo(QSize(360, 0)));
}

DisplaySetting DisplaySettingsWindow::choice() const
{
    DisplaySetting setting;
    setting.appearance = DisplaySetting::Appearance(appearance_->currentData().toInt());
    setting.screen = screen_->currentData().toString();
    setting.first_weekday = Qt::DayOfWeek(week_start_->currentData().toInt());
    return setting;
}

// Autostart goes first because it can fail: the window then stays open with nothing emitted, so
// the user can try again or uncheck the box.
void DisplaySettingsWindow::accept()
{
    // Compares with the entry as it is now, not as it was on opening. If the box was checked then
    // and the entry has since been removed elsewhere, enabled() is false and the entry is made
    // again.
    if (login_->isChecked() != autostart::enabled()) {
        QString error;
        if (!autostart::set_enabled(login_->isChecked(), &error)) {
            message_box::error(this, QStringLiteral("错误信息"), QStringLiteral("登录时启动没有改成: %1").arg(error));
            // Shows the real state again, so that a second confirmation does not repeat the failed
            // change unasked.
            login_->setChecked(autostart::enabled());
            return;
        }
    }
    emit chosen(choice());
    close();
}

// The window is a plain QWidget, which lacks QDialog's handling of Enter and Esc, so the keys are
// mapped here; others go on to the base class.
void DisplaySettingsWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter takes the choice, Esc closes, as in a dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
