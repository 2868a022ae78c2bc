#pragma once
// The drinking record window's generated layout class, kept in its own namespace (see
// kestrum_desktop_tool_form.h).
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableView>
#include <QtWidgets/QWidget>

namespace record_form {
#include "ui_record_form.h"
}
