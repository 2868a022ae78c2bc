#include "module/panel_drink_count.h"

#include "module/drink_counter.h"
#include "my_pyqt_form.h"
#include "platform/clock.h"

PanelDrinkCount::PanelDrinkCount(MyPyQtForm* panel) : DrinkCount(panel), panel_(panel) {}

int PanelDrinkCount::cups_today() const
{
    // The count in memory is today's only when it was counted today (the first tick of a day starts it
    // from 0).
    return panel_->schedule_date == clock_source::now().date() ? panel_->schedule : 0;
}

int PanelDrinkCount::goal() const { return panel_->drinking_count; }

void PanelDrinkCount::add_cup() { drink_counter::add_cup(panel_); }

namespace panel_drink_count {

DrinkCount& of(MyPyQtForm* panel)
{
    if (!panel->drink_count)
        panel->drink_count = new PanelDrinkCount(panel);
    return *panel->drink_count;
}

void tell_changed(MyPyQtForm* panel, bool cup_added)
{
    if (!panel->drink_count)
        return;
    emit panel->drink_count->changed();
    if (cup_added)
        emit panel->drink_count->cup_added();
}

}  // namespace panel_drink_count
