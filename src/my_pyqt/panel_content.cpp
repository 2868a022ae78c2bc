/*
 * Hands its paint events to a callback its owner sets.
 */
#include "my_pyqt/panel_content.h"

PanelContent::PanelContent(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("panel_content")); }

void PanelContent::paintEvent(QPaintEvent* event)
{
    // Calling an empty std::function would throw.
    if (paint_beneath)
        paint_beneath(event);
}
