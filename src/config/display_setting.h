#pragma once
// config/display_setting.json: the look and the screen of the panel, as chosen in 显示设置.
// {"appearance": "system", "screen": ""}
//   appearance  "system" (跟随系统: the desktop's colour scheme), "light" (浅色) or "dark" (深色)
//   screen      "" for the primary monitor (主显示器), else a monitor's output name ("HDMI-1")
//   week_start  "monday" (周一) or "sunday" (周日): the first day of the month view's weeks; a file
//               without it (written before it was a setting) reads as "monday"
#include <QMetaType>
#include <QString>

struct DisplaySetting {
    enum class Appearance { system, light, dark };
    Appearance appearance = Appearance::system;
    QString screen;
    Qt::DayOfWeek first_weekday = Qt::Monday;  // Monday or Sunday
};

Q_DECLARE_METATYPE(DisplaySetting)

// The stored choice, or the defaults (written then). An unknown appearance reads as "system".
DisplaySetting get_display_setting();
// Rewrites the file; throws Failure when it cannot be written (the previous file stays).
void set_display_setting(const DisplaySetting& setting);

// The file's words for the appearances, and back ("system" for anything else).
QString appearance_key(DisplaySetting::Appearance appearance);
DisplaySetting::Appearance appearance_from_key(const QString& key);
