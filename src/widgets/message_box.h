#pragma once
// Modal information and error boxes. Every box of the program goes through here, so a test can
// install a recorder and see which box would be shown, without a person clicking it.
#include <QString>
#include <functional>

class QWidget;

namespace message_box {

enum class Kind { information, error };

// Shows a modal box with one button and returns when the user dismisses it.
void information(QWidget* parent, const QString& title, const QString& text);
void error(QWidget* parent, const QString& title, const QString& text);

// Test seam: while a recorder is installed, boxes are handed to it instead of being shown.
using Recorder = std::function<void(Kind, const QString& title, const QString& text)>;
void set_recorder(Recorder recorder);

}  // namespace message_box
