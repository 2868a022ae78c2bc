#pragma once
// The modal picture viewer, fitted to the primary screen, shown through the temporary collection.jpg.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class MyPyQtForm;
class QDialog;

namespace show_image_util {

// Returns when the viewer has been closed; never fails outward.
void show_image_window(MyPyQtForm* main_object, const QString& title, const QByteArray& image_data);

// The viewer itself: the new dialog replaces the one held in dialog_slot and stays there after closing.
void show_image(std::unique_ptr<QDialog>& dialog_slot, const QString& title, const QByteArray& image_data);

// The client size of the viewer for a picture on a screen: the picture is first narrowed to the screen
// width, then lowered to the screen height less 100 (room for the frame), keeping its proportions and
// cutting fractions toward zero.
QSize fit_to_screen(const QSize& screen, const QSize& picture);

// Name of the temporary file in the working directory that holds the picture while the viewer is open.
QString temporary_file_name();

// Test seam: while a runner is installed, the viewer hands it the dialog instead of running it modally.
using DialogRunner = std::function<void(QDialog& dialog)>;
void set_dialog_runner_for_tests(DialogRunner runner);

}  // namespace show_image_util
