#pragma once
// The modal picture viewer, fitted to the primary screen, shown through the temporary collection.jpg.
#include <QByteArray>
#include <QSize>
#include <QString>

class MyPyQtForm;

namespace show_image_util {

// Returns when the viewer has been closed; never fails outward.
void show_image_window(MyPyQtForm* main_object, const QString& title, const QByteArray& image_data);

}  // namespace show_image_util
