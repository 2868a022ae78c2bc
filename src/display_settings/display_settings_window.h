#pragma once
// 显示设置 (tray menu): the look (跟随系统, 浅色, 深色) and the monitor the panel docks on (主显示器, or a
// monitor by its name, which is kept when it is unplugged: the panel goes back to it when it returns).
// A window of its own with a narrow interface: it is given the choice as it stands, the monitors there
// are and what 跟随系统 shows now, and says what was chosen.
#include <QString>
#include <QWidget>
#include <vector>

#include "config/display_setting.h"
#include "platform/window_system.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class DisplaySettingsWindow : public QWidget {
    Q_OBJECT

public:
    DisplaySettingsWindow(const DisplaySetting& current, const std::vector<window_system::Monitor>& monitors,
                          const QString& system_look, QWidget* parent = nullptr);

    // The choice as the window shows it now.
    DisplaySetting choice() const;

    QComboBox* appearance_box() const { return appearance_; }
    QComboBox* screen_box() const { return screen_; }
    QComboBox* week_start_box() const { return week_start_; }
    // 登录时启动: checked while the user's autostart entry starts the panel; 确定 writes or removes it.
    QCheckBox* login_box() const { return login_; }

signals:
    // 确定: the choice to store and show.
    void chosen(const DisplaySetting& setting);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void accept();

    QComboBox* appearance_;
    QComboBox* screen_;
    QComboBox* week_start_;
    QLabel* note_;
    QCheckBox* login_;
    QPushButton* ok_;
};
