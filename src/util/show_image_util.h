#pragma once
// The modal picture viewer, fitted to the primary screen, shown through the temporary collection.jpg.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class MyPyQtForm;
class QDialog;

namespace show_image_util {

// What runs the viewer's dialog: by default (an empty runner) it is run modally; a test's runner looks at
// it instead.
using DialogRunner = std::function<void(QDialog& dialog)>;

// Returns when the viewer has been closed; never fails outward. Run by the panel's runner
// (PanelServices::run_viewer).
void show_image_window(MyPyQtForm* main_object, const QString& title, const QByteArray& image_data);

// The viewer itself: the new dialog replaces the one held in dialog_slot and stays there after closing.
void show_image(std::unique_ptr<QDialog>& dialog_slot, const QString& title, const QByteArray& image_data,
                const DialogRunner& runner = {});

// The screen the viewer fits, as prepare_picture needs it: read on the GUI thread.
struct Screen {
    QSize size;             // the primary screen's whole geometry, in logical pixels
    qreal pixel_ratio = 1;  // device pixels per logical pixel
};
// The primary screen; throws when there is none.
Screen primary_screen();

// What the viewer shows, made on any thread (it touches no widget or pixmap): the picture decoded and
// scaled once to the viewer's client size in device pixels, so that no paint of the viewer scales it
// again. Throws Failure for bytes that are no picture (picture::decode).
struct ViewerPicture {
    QImage picture;
    QSize client;  // logical pixels
};
ViewerPicture prepare_picture(const QByteArray& image_data, const Screen& screen);

// Shows a picture prepared by prepare_picture (or, as `failure`, the reason it could not be), as
// show_image does; returns when the viewer has been closed and never fails outward.
void show_prepared(std::unique_ptr<QDialog>& dialog_slot, const QString& title, const QByteArray& image_data,
                   const ViewerPicture& prepared, std::exception_ptr failure = nullptr,
                   const DialogRunner& runner = {});

// The client size of the viewer for a picture on a screen: the picture is first narrowed to the screen
// width, then lowered to the screen height less 100 (room for the frame), keeping its proportions and
// cutting fractions toward zero.
QSize fit_to_screen(const QSize& screen, const QSize& picture);

// Name of the temporary file in the working directory that holds the picture while the viewer is open.
QString temporary_file_name();

}  // namespace show_image_util
