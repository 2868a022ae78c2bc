#pragma once
// The drinking card, painted on the panel itself while it is slid in.
#include <QString>

class MyPyQtForm;
class QPaintEvent;

namespace drink_paint {

void paintEvent(MyPyQtForm* main_window, QPaintEvent* event);

// The line in the middle of the ring for a count, a target and a text mode.
QString drink_text(int schedule, int drinking_count, const QString& view_message);
// The progress arc's span in sixteenths of a degree (negative: clockwise); 0 for a target of 0.
int progress_span(int schedule, int drinking_count);

}  // namespace drink_paint
