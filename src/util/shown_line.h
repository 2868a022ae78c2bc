#pragma once
// A text from outside shown in a one-line place of the panel (a day of the holiday list, a weather
// slot's date, weather or temperature): one line, of a length that place can show.
#include <QString>

namespace shown_line {

// `text` on one line: each run of line breaks, tabs and other control characters becomes one blank,
// blanks at both ends go, and past max_chars characters (not UTF-16 units) the rest is cut off and
// marked with "…".
QString cut(const QString& text, int max_chars);

}  // namespace shown_line
