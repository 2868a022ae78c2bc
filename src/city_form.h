#pragma once
// The city picker's generated layout class, kept in its own namespace (see kestrum_desktop_tool_form.h).
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

namespace city_form {
#include "ui_city_form.h"
}
