#!/usr/bin/env bash
# What a screen reader reads of the panel and of the boxes it opens (AT-SPI, with Qt's accessibility
# always on, on the run's own session bus), under icewm, driven by keys and clicks through XTEST:
# the clock and the card buttons of the slid-in panel, a reading text's box with the service's text,
# and the error box of a service that fails, with what failed.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, FIXTURE_SERVER (set by ctest).
source "$(dirname "$0")/lib.sh"

start_fixture_server "$FIXTURE_SERVER"
start_desktop 1920 1080 icewm
in_x=1520
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

start_parked_panel
click_panel_at() { xdotool mousemove $(($(panel_x) + $1)) "$2" click 1; }


xdotool key alt+1
wait_for 3 panel_x_is $in_x || fail "Alt+1 did not slide the panel in"
must_read "$PANEL_TITLE" $'\t'"[ ]*[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"$'\t'
must_read "$PANEL_TITLE" $'^push button\t60秒读世界\t'
must_read "$PANEL_TITLE" $'^push button\tReading\t'
echo "the slid-in panel: the clock and the card buttons are read"

click_panel_at 342 460 # Reading
sleep 0.5
click_panel_at 278 535 # 生活小窍门
wait_for 10 window_named 生活小窍门 || fail "the reading text's box did not open"
must_read 生活小窍门 '切洋葱前把刀在冷水里浸一下就不会流泪。'
xdotool key Return
wait_for 3 sh -c "! xdotool search --onlyvisible --name '^生活小窍门\$' >/dev/null 2>&1" || fail "Return did not close the box"
echo "the reading text's box: the service's text is read"

xdotool key alt+1
wait_for 3 panel_x_is $in_x || fail "Alt+1 did not slide the panel in again"
click_panel_at 342 460
sleep 0.5
click_panel_at 278 595 # 彩虹屁: the service answers 500
wait_for 10 window_named 错误信息 || fail "the error box did not open"
must_read 错误信息 '获取彩虹屁失败,请稍后重试'
xdotool key Return
echo "the error box: what failed is read"
