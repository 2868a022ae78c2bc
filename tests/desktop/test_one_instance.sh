#!/usr/bin/env bash
# One panel per user and display. A second start while the panel runs opens no second panel and no
# second tray icon: it ends with code 0 within a second, and the running panel slides in as on a tray
# click (it then has the keyboard: a click elsewhere slides it out again); a start while the panel is
# in leaves it in. Two starts at the same moment give one panel, which comes in. After kill -9 of the
# panel, whose lock and socket stay behind, a new start runs normally and is reached by the next one.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, FIXTURE_SERVER, SELECTION_OWNER (set by ctest).
source "$(dirname "$0")/lib.sh"
bin=$VANTOR_PANEL src=$VANTOR_SOURCE
parked_x=1920
in_x=1520

# The lock and the socket of this run live in a runtime folder of its own.
XDG_RUNTIME_DIR=$(new_temp_dir)
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
start_fixture_server "$FIXTURE_SERVER"
start_display 1920 1080
start_wm icewm
work=$(new_temp_dir)
mkdir -p "$work/img"
cp -r "$src/resources/img/." "$work/img/"

# another_start WHAT: starts the program again in the same folder; it must end with code 0 in 1 s.
another_start() {
  local start ms code=0
  start=$(date +%s%N)
  (cd "$work" && exec timeout 10 "$bin" >>"$work/later-starts.txt" 2>&1) || code=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  [ "$code" = 0 ] || fail "$1: the second start ended with code $code ($(tail -n 3 "$work/later-starts.txt"))"
  [ "$ms" -le 1000 ] || fail "$1: the second start took $ms ms"
  echo "$1: the second start ended with code 0 after $ms ms"
}

one_panel() {
  [ "$(panel_count)" = 1 ] || fail "$(panel_count) panel windows"
  [ "$(tray_icon_count)" = 1 ] || fail "$(tray_icon_count) tray icons"
}

# start_parked_panel LABEL: a new panel, its icon docked in the tray and the panel parked.
start_parked_panel() {
  start_panel "$bin" "$src" "$work"
  wait_for 5 tray_icon_docked || fail "$1: the tray icon is not docked"
  wait_for 3 panel_x_is $parked_x || fail "$1: the panel is not parked"
}

# later_start_brings_it_in LABEL: a later start ends, the running panel slides in, one of each.
later_start_brings_it_in() {
  another_start "$1"
  wait_for 2 panel_x_is $in_x || fail "$1: the running panel did not slide in (x = $(panel_x))"
  one_panel
}

start_parked_panel "first start"
later_start_brings_it_in "parked"
grep -q 'Vantor的桌面工具已在运行' "$work/log.log" || fail "log.log does not say that a later start handed over"
another_start "slid in"
sleep 0.5
panel_x_is $in_x || fail "a start while the panel was in moved it (x = $(panel_x))"
one_panel
# As after a tray click, the panel has the keyboard: a click on the desktop slides it out.
xdotool mousemove 300 300 click 1
wait_for 2 panel_x_is $parked_x || fail "a click elsewhere did not slide the panel out (x = $(panel_x))"
echo "one panel, one tray icon; it came in, stayed in, and went out on a click elsewhere"

quit_from_tray_menu
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code'"

# Two starts at the same moment.
(cd "$work" && exec "$bin" >"$work/a.txt" 2>&1) &
a=$!
(cd "$work" && exec "$bin" >"$work/b.txt" 2>&1) &
b=$!
pids+=($a $b)
ended=""
end=$((SECONDS + 10))
while [ -z "$ended" ] && [ $SECONDS -lt $end ]; do
  for p in $a $b; do kill -0 "$p" 2>/dev/null || ended=$p; done
  sleep 0.05
done
[ -n "$ended" ] || fail "of two starts at the same moment, neither ended"
wait_exit "$ended" 1
[ "$exit_code" = 0 ] || fail "of two starts at the same moment, one ended with code $exit_code"
panel_pid=$a
[ "$ended" = "$a" ] && panel_pid=$b
kill -0 "$panel_pid" || fail "both starts ended"
wait_for 20 panel_window || fail "no panel appeared"
wait_for 5 tray_icon_docked || fail "the tray icon is not docked"
wait_for 3 panel_x_is $in_x || fail "the panel that runs did not come in (x = $(panel_x))"
sleep 0.5
one_panel
echo "two starts at once: one ended with code 0, one panel runs and came in"

# A crash leaves the lock and the socket behind; the next start takes them over.
kill -9 "$panel_pid"
wait_for 5 sh -c "! kill -0 $panel_pid 2>/dev/null" || fail "kill -9 did not end the panel"
wait_for 5 sh -c "[ \"\$(xdotool search --name '^${PANEL_TITLE}\$' | wc -l)\" = 0 ]" || fail "the killed panel's window stayed"
leftovers=$(find "$XDG_RUNTIME_DIR" -name 'vantor-desktop-tool-*' | wc -l)
[ "$leftovers" = 2 ] || fail "after kill -9, $leftovers lock and socket files remain (expected the two)"
start_parked_panel "after kill -9"
later_start_brings_it_in "after kill -9"
echo "after kill -9 a new start runs, and a later start reaches it"
