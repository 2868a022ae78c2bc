#!/usr/bin/env bash
# Every service accepts requests and never answers (a dead proxy, a captive portal): the panel answers
# Alt+1 as soon as it is up, its clock keeps changing and Alt+1 slides it while a reading button's
# request hangs, the error box still comes within the 10 s a click may take, and quitting while a
# request hangs leaves no helper behind.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, FIXTURE_SERVER, SELECTION_OWNER (set by ctest).
source "$(dirname "$0")/lib.sh"
parked_x=1920
in_x=1520
click_panel_at() { xdotool mousemove $(($(panel_x) + $1)) "$2" click 1; }
reading_button=(342 460)
reading_rainbow=(278 595) # 彩虹屁

start_silent_server "$FIXTURE_SERVER"
start_desktop 1920 1080 icewm
start_parked_panel
# The forecast and the holiday list are still awaited (2 s and 4 s, and a grace): Alt+1 works already.
xdotool key alt+1
wait_for 2 panel_x_is $in_x || fail "Alt+1 did not slide the panel in while start-up's requests hang"
echo "Alt+1 answered while start-up's requests hang"

click_panel_at "${reading_button[@]}"
sleep 0.3
click_panel_at "${reading_rainbow[@]}"
clicked=$SECONDS
read -r still interval <<<"$(clock_still_ms 3)"
[ "$still" -le 1200 ] || fail "the clock stood still for $still ms while the reading request hung"
echo "the clock stood still at most $still ms while the request hung (a sample every $interval ms)"

start=$(date +%s%N)
xdotool key alt+1
wait_for 2 panel_x_is $parked_x || fail "Alt+1 did not slide the panel out while the request hung"
echo "Alt+1 slid the panel out after $((($(date +%s%N) - start) / 1000000)) ms"

# The box comes after the panel has gone, and still in front.
wait_for 12 window_named 错误信息 || fail "no error box within 12 s of the click"
waited=$((SECONDS - clicked))
[ "$waited" -le 11 ] || fail "the error box came $waited s after the click"
box=$(window_named 错误信息)
is_under_pointer_at_centre "$box" || fail "the error box is not the window under the pointer at its centre"
xdotool key Return
wait_for 3 sh -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable" || fail "Return did not close the error box"
grep -q '获取彩虹屁失败,错误信息:' "$work/log.log" || fail "the failure is not in the log"
echo "the error box came $waited s after the click, in front"

# Quitting while a request hangs ends its helper.
xdotool key alt+1
wait_for 2 panel_x_is $in_x || fail "Alt+1 did not slide the panel in"
click_panel_at "${reading_rainbow[@]}"
wait_for 3 pgrep -P "$panel_pid" || fail "no fetch helper runs for the request"
helpers=$(pgrep -P "$panel_pid" | tr '\n' ' ')
quit_from_tray_menu
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code'"
for h in $helpers; do
  ! kill -0 "$h" 2>/dev/null || fail "the fetch helper $h outlived the panel"
done
echo "quit with a request in flight: its helper ($helpers) ended with the panel"
