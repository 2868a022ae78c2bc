#pragma once
// Starting at login: the user's XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/vantor-desktop-tool.desktop (by default ~/.config/autostart/), which
// every desktop's session starts. 显示设置's 登录时启动 shows and changes it.
#include <QString>

namespace autostart {

// Where the user's entry is.
QString entry_path();

// Whether the session starts the panel at login: the entry is there and not switched off in it
// (Hidden=true, or X-GNOME-Autostart-enabled=false as GNOME's settings write it).
bool enabled();

// Writes the entry (the installed one's text, its Exec the program as installed, or as it runs now
// when it runs from elsewhere) or removes it. False, with *error saying why, when the folder or the
// file cannot be written.
bool set_enabled(bool on, QString* error);

}  // namespace autostart
