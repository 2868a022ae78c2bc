#include "cards/card_request.h"

#include <QVariant>

namespace cards {
namespace {
const char* const waiting_property = "vantor_request_in_flight";
}

ButtonWait::ButtonWait(QWidget* button)
    : button_(button), had_cursor_(button->testAttribute(Qt::WA_SetCursor)), cursor_(button->cursor())
{
    button->setProperty(waiting_property, true);
    button->setCursor(Qt::WaitCursor);
}

void ButtonWait::end()
{
    if (!button_)
        return;
    button_->setProperty(waiting_property, QVariant());
    if (had_cursor_)
        button_->setCursor(cursor_);
    else
        button_->unsetCursor();
    button_ = nullptr;
}

bool ButtonWait::waiting(const QWidget* button) { return button->property(waiting_property).toBool(); }

}  // namespace cards
