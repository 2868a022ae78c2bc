#!/usr/bin/env bash
# The panel under a real X server and window manager: tray icon docked, parked beyond the right edge
# at work-area height, a tray click slides it in within half a second, activating another window
# slides it out, and 退出 from the tray menu ends the process with code 0.
# Usage: test_panel_desktop.sh PANEL_BINARY SOURCE_DIR ARTIFACT_DIR FIXTURE_SERVER
source "$(dirname "$0")/lib.sh"
bin=$1 src=$2 artifacts=$3
work=$(mktemp -d)

start_fixture_server "$4"
start_desktop 1920 1080
start_panel "$bin" "$src" "$work"
wait_for 5 tray_icon_docked || fail "the tray icon is not docked in the tray"
work_height=$(xprop -root _NET_WORKAREA | sed 's/.*= //' | cut -d, -f4 | tr -d ' ')

wait_for 3 panel_x_is 1920 || fail "the panel is not parked at x = 1920 (geometry: $(panel_geometry))"
read -r x y w h <<<"$(panel_geometry)"
[ "$y $w $h" = "0 400 $work_height" ] || fail "parked geometry $x $y $w $h, expected 1920 0 400 $work_height"
echo "parked at $x,$y size ${w}x$h"

start=$(date +%s%N)
click_tray_icon 1
wait_for 2 panel_x_is 1520 || fail "a tray click did not slide the panel in (x = $(panel_x))"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "slid in after $elapsed_ms ms"
[ "$elapsed_ms" -le 500 ] || fail "the slide in took $elapsed_ms ms"
# Show the Reading card for the picture: its button sits at 300,440 (85 x 41) on the panel.
xdotool mousemove $((1520 + 342)) 460 click 1
sleep 0.5
screenshot "$artifacts/panel-slid-in.png"

# ＋ counts a cup: the record is stored at once and the ring's progress arc appears (1 of 8 cups: an
# eighth of the ring clockwise from twelve o'clock; this point of the ring lies on it).
ring_pixel() { import -window root -crop 1x1+$((1520 + 125))+298 -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1; }
arc_drawn() { [ "$(ring_pixel)" != "$before" ]; }
before=$(ring_pixel)
xdotool mousemove $((1520 + 33)) 415 click 1
wait_for 2 arc_drawn || fail "the ring did not change after ＋ (pixel $(ring_pixel))"
today=$(date +%Y-%m-%d)
[ "$(cat "$work/config/drinking_config.json")" = "[{\"date\": \"$today\", \"count\": 1}]" ] ||
  fail "＋ stored $(cat "$work/config/drinking_config.json")"
echo "＋ stored one cup and the ring shows it ($before -> $(ring_pixel))"

# The panel was activated by the tray click; another window taking the focus slides it out.
xclock -geometry 200x200+100+100 &
pids+=($!)
wait_for 5 xdotool search --sync --class XClock
xdotool windowactivate --sync "$(xdotool search --class XClock | head -n 1)"
wait_for 3 panel_x_is 1920 || fail "activating another window did not slide the panel out (x = $(panel_x))"
echo "slid out on loss of activation"

# A right click on the tray icon never moves the panel.
click_tray_icon 3
sleep 0.5
xdotool key Escape
panel_x_is 1920 || fail "a right click moved the panel"

quit_from_tray_menu
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code'"
grep -q 'Vantor的桌面工具V2.1.1启动中...' "$work/log.log" || fail "log.log lacks the start-up line"
grep -q 'Vantor的桌面工具V2.1.1启动完成' "$work/log.log" || fail "log.log lacks the start-up-done line"
echo "quit with code 0"
