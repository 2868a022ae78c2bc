#!/usr/bin/env bash
# Alt+1 typed through XTEST reaches the panel's global listener: one press slides the panel in, the
# next slides it out, and holding Alt while pressing 1 twice toggles twice. Then ten start/quit cycles,
# each ending with code 0 within one second of picking 退出.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, FIXTURE_SERVER, SELECTION_OWNER (set by ctest).
source "$(dirname "$0")/lib.sh"

start_fixture_server "$FIXTURE_SERVER"
start_desktop 1920 1080 icewm
start_parked_panel

xdotool key alt+1
wait_for 2 panel_x_is 1520 || fail "Alt+1 did not slide the panel in (x = $(panel_x))"
xdotool key alt+1
wait_for 2 panel_x_is 1920 || fail "a second Alt+1 did not slide the panel out (x = $(panel_x))"
echo "Alt+1 toggles"

xdotool keydown alt
xdotool key 1
wait_for 2 panel_x_is 1520 || fail "Alt held, 1: the panel did not slide in"
xdotool key 1
wait_for 2 panel_x_is 1920 || fail "Alt held, 1 again: the panel did not slide out"
xdotool keyup alt
echo "holding Alt, two presses of 1 toggle twice"

# Other keys with Alt held never toggle.
xdotool key alt+2 alt+q
sleep 0.4
panel_x_is 1920 || fail "Alt with another key moved the panel"

quit_and_time() {
  click_tray_icon 3
  wait_for 3 menu_open || fail "the tray menu did not open"
  xdotool key Up
  sleep 0.1
  local start
  start=$(date +%s%N)
  xdotool key Return
  wait_exit "$panel_pid" 5
  local ms=$((($(date +%s%N) - start) / 1000000))
  [ "$exit_code" = 0 ] || { tail -n 5 "$work/stderr.txt" >&2; fail "退出 ended the panel with '$exit_code'"; }
  [ "$ms" -le 1000 ] || fail "退出 took $ms ms"
  echo "quit with code 0 in $ms ms"
}
quit_and_time

for i in $(seq 2 10); do
  start_parked_panel "$work" "cycle $i"
  quit_and_time
done
