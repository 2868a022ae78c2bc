#pragma once
// Where the program works and where it finds its pictures. It keeps log.log and config/ in its working
// folder: the folder it was started in when that holds img/ (a source checkout, a test), otherwise its
// per-user data folder, as after a start from the desktop's menu. Pictures missing from the working
// folder come from the installed data beside the binary, so that any install prefix works.
#include <QString>

namespace app_folders {

// $XDG_DATA_HOME/vantor-desktop-tool, by default ~/.local/share/vantor-desktop-tool.
QString user_data_folder();

// Stays in the current folder when it holds img/; otherwise creates and enters user_data_folder().
// False, with *error saying why, when that folder cannot be made or entered: the program then works
// where it was started. Runs before anything opens a file in the working folder.
bool enter_working_folder(QString* error);

// The installed data of the program: <binary's folder>/../share/vantor-desktop-tool for the usual
// layout. Needs the application object.
QString install_data_folder();

// The path of a data file named relative to the working folder (img/weather/black80.png): the working
// folder's copy when there is one, else the installed one when there is one, else the working
// folder's path (which then does not exist, and reads as an empty picture).
QString data_file(const QString& relative);

}  // namespace app_folders
