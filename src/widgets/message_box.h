#pragma once
// Modal information and error boxes. Every box of the program goes through here, so a test can
// install a recorder and see which box would be shown, without a person clicking it.
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace message_box {

enum class Kind { information, error };

// Shows a modal box with one button and returns when the user dismisses it. The text is plain text,
// never markup. A text longer than max_shown_chars is cut there, with a note of how much was left out
// (shown_text); a text too tall for the screen is shown in a box that fits the screen's work area and
// scrolls, its button on screen.
void information(QWidget* parent, const QString& title, const QString& text);
void error(QWidget* parent, const QString& title, const QString& text);

// Texts from outside can be of any length; a box shows at most this many characters.
constexpr int max_shown_chars = 4000;
// The text as a box shows it: whole up to max_shown_chars, else its first max_shown_chars characters
// (a character is never cut in two) and a line saying how many more were left out.
QString shown_text(const QString& text);

// The box that information() and error() show, made but not shown, for `text` as it is given: a
// message box, or, for a text too tall for `area`, a box that fits `area` and whose text scrolls.
std::unique_ptr<QDialog> make_box(Kind kind, QWidget* parent, const QString& title, const QString& text,
                                  const QRect& area);
// Where a box is placed: the work area of the screen under the pointer.
QRect work_area();

// An error box that offers one thing to do besides closing it: a button with offer_text beside Qt's
// own "close" button. Returns whether the offer was taken.
bool error_with_offer(QWidget* parent, const QString& title, const QString& text, const QString& offer_text);

// Test seam: while a recorder is installed, boxes are handed to it instead of being shown; it gets
// the text as the box would show it.
using Recorder = std::function<void(Kind, const QString& title, const QString& text)>;
void set_recorder(Recorder recorder);
// Test seam: what error_with_offer returns while a recorder is installed (false unless set).
void set_recorded_offer_taken(bool taken);

}  // namespace message_box
