#pragma once
// The panel's layout in the height it has. The layout wants 1032 logical pixels; on a shorter work
// area the card area (the last band, 490 to 1021) gives up height down to a least height at which its
// cards still show a few rows, each card scrolling what it cannot show; shorter still, the whole panel
// scrolls in its scroll area. Nothing is cut off where it cannot be reached.
class MyPyQtForm;

namespace panel_fit {

// The layout's own height, and the least height of the card area before the panel scrolls.
constexpr int layout_height = 1032;
constexpr int least_card_height = 180;

// The card area's height in a panel of the given height, and the height of the panel's content.
int card_height(int panel_height);
int content_height(int panel_height);

// Lays the panel's content out for the panel's height now.
void fit(MyPyQtForm* main_window);

}  // namespace panel_fit
