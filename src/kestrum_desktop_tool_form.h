#pragma once
// The panel's generated layout class. Each window's uic output is kept in a namespace named after
// its form, so that the four generated classes called Ui_Form never clash at link time.
#include <QtCore/QVariant>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QWidget>

#include "my_pyqt/clock_label.h"
#include "my_pyqt/fitting_label.h"
#include "my_pyqt/offline_text_browser.h"

namespace kestrum_desktop_tool_form {
#include "ui_kestrum_desktop_tool_form.h"
}
