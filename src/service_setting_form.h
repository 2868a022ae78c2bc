#pragma once
// The service settings window's generated layout class, kept in its own namespace (see
// kestrum_desktop_tool_form.h).
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

namespace service_setting_form {
#include "ui_service_setting_form.h"
}
