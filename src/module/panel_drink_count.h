#pragma once
// The panel's DrinkCount: today's count and goal as module/drink_counter keeps them in the panel
// (`schedule`, `schedule_date`, `drinking_count`), a cup counted through drink_counter::add_cup.
// drink_counter tells it of each change.
#include "util/drink_count.h"

class MyPyQtForm;

class PanelDrinkCount : public DrinkCount {
    Q_OBJECT

public:
    explicit PanelDrinkCount(MyPyQtForm* panel);

    int cups_today() const override;
    int goal() const override;
    void add_cup() override;

private:
    MyPyQtForm* panel_;
};

namespace panel_drink_count {

// The panel's count (panel->drink_count), made on first use as a child of the panel.
DrinkCount& of(MyPyQtForm* panel);
// Said by drink_counter after a change: changed(), and cup_added() when the change was a cup.
void tell_changed(MyPyQtForm* panel, bool cup_added = false);

}  // namespace panel_drink_count
