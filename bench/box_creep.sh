#!/usr/bin/env bash
# Memory per Reading box: the panel on Xvfb with icewm, the 生活小窍门 box opened and closed BOXES times
# (default 300) with real clicks and Esc, the services on the fixture server. Prints the panel's
# resident memory after 20 boxes, every 100 boxes and at the end, and the bytes a box after the 20th.
# Under heaptrack (the default) it also keeps heaptrack's file and its list of what was still allocated
# at the end, by call site with backtraces, in the build folder; BOX_CREEP_HEAPTRACK=0 runs the panel
# bare, for resident figures without heaptrack's own bookkeeping.
#
# Each box goes as a person would do it: Alt+1 when the panel is out (the box slides it out as it
# opens), a click on the button once the panel stands still, Esc once the box has the keyboard. A step
# that did not take (a click that came while the panel was leaving, an Esc before the box had the
# keyboard) is tried again, up to three times, and counted; the count is printed at the end.
#
# Usage: bench/box_creep.sh [BOXES]   (uses what scripts/build.sh built into $VANTOR_BUILD_DIR, else build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOR_BUILD_DIR:-$root/build}"
boxes="${1:-300}"
under_heaptrack="${BOX_CREEP_HEAPTRACK:-1}"
[ "$boxes" -gt 20 ] || {
  echo "usage: $0 [BOXES] (more than 20)" >&2
  exit 2
}
export LC_ALL=C.UTF-8 SELECTION_OWNER="$build/tests/selection_owner"
# shellcheck source=../tests/desktop/lib.sh
source "$root/tests/desktop/lib.sh"
start_fixture_server "$build/tests/fixture_server"
start_display 1280 800
start_wm icewm
work=$(new_temp_dir)
cp -r "$root/resources/img" "$work/"
if [ "$under_heaptrack" = 1 ]; then
  (cd "$work" && exec heaptrack -o "$work/heap" "$build/vantor-desktop-tool" >"$work/out.txt" 2>&1) &
else
  (cd "$work" && exec "$build/vantor-desktop-tool" >"$work/out.txt" 2>&1) &
fi
runner_pid=$!
pids+=($runner_pid)
wait_for 60 panel_window || fail "the panel did not appear"
# The panel's own process: the runner itself, or under heaptrack one of its children; not a panel that
# another run started from the same build folder.
descendants() {
  local p
  for p in $(pgrep -P "$1"); do
    echo "$p"
    descendants "$p"
  done
}
panel_exe=$(readlink -f "$build/vantor-desktop-tool")
panel_pid=""
for p in $runner_pid $(descendants "$runner_pid"); do
  [ "$(readlink -f "/proc/$p/exe" 2>/dev/null)" != "$panel_exe" ] || panel_pid=$p
done
[ -n "$panel_pid" ] || fail "the panel's process was not found"
box_title=生活小窍门
panel_in_x=880 # 1280 wide, the panel 400
retries=0

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$panel_pid/status"; }
click_panel_at() { xdotool mousemove $(($(panel_x) + $1)) "$2" click 1; }
# at_rest: true when two looks at the panel 150 ms apart find it at the same place; sets rest_x.
at_rest() {
  local first
  first=$(panel_x)
  sleep 0.15
  rest_x=$(panel_x)
  [ -n "$rest_x" ] && [ "$first" = "$rest_x" ]
}
box_open() { window_named "$box_title"; }
box_gone() { ! xdotool search --onlyvisible --name "^$box_title\$" >/dev/null 2>&1; }
where() { echo "panel at x=$(panel_x), focus on $(xdotool getwindowfocus 2>/dev/null || echo none)"; }

# bring_in: the panel in and standing still. Alt+1 toggles, so it is pressed only on a panel at rest
# outside; one pressed while the panel was still leaving (after the box) is seen by the next look.
bring_in() {
  local try
  for try in 1 2 3; do
    wait_for 15 at_rest || fail "the panel did not come to rest ($(where))"
    [ "$rest_x" = "$panel_in_x" ] && return 0
    [ "$try" = 1 ] || retries=$((retries + 1))
    xdotool key alt+1
    wait_for 15 panel_x_is "$panel_in_x" || true
  done
  if ! wait_for 15 at_rest || [ "$rest_x" != "$panel_in_x" ]; then
    fail "Alt+1 did not bring the panel in ($(where))"
  fi
}

# open_box: a click on 生活小窍门 until its box is shown. A click that came as the panel left is
# repeated on the panel brought in again.
open_box() {
  local try
  for try in 1 2 3; do
    bring_in
    click_panel_at 278 535
    wait_for 20 box_open && return 0
    retries=$((retries + 1))
    show_reading
  done
  fail "the box did not open after three clicks ($(where))"
}

# close_box: Esc once the box has the keyboard, until the box has gone.
close_box() {
  local box try
  box=$(box_open) || fail "no box to close"
  for try in 1 2 3; do
    wait_for 10 has_focus "$box" || true
    xdotool key Escape
    wait_for 10 box_gone && return 0
    retries=$((retries + 1))
  done
  fail "Esc did not close the box ($(where))"
}

one_box() {
  open_box
  close_box
}

# show_reading: a click on the Reading tab, until the card below the tabs has changed.
show_reading() {
  local try card
  for try in 1 2 3; do
    bring_in
    card=$(region_sum $((panel_in_x + 12)) 490 376 260)
    click_panel_at 342 460
    wait_for 10 changes_from "$card" $((panel_in_x + 12)) 490 376 260 && return 0
    retries=$((retries + 1))
  done
  fail "the Reading tab did not show its card ($(where))"
}

# Start-up shows the panel in place and slides it out: that is let happen first.
sleep 2
show_reading
for i in $(seq 1 20); do one_box; done
early=$(rss)
echo "box 20: $early kB resident"
for i in $(seq 21 "$boxes"); do
  one_box
  [ $((i % 100)) != 0 ] || echo "box $i: $(rss) kB resident"
done
late=$(rss)
echo "resident after 20 boxes: $early kB; after $boxes: $late kB; $(((late - early) * 1024 / (boxes - 20))) bytes a box; steps tried again: $retries"
kill -TERM "$panel_pid"
wait "$runner_pid" || true
[ "$under_heaptrack" = 1 ] || exit 0
# heaptrack has written its file when it ends, after the program.
kept="$build/bench-box-creep.heaptrack.zst"
cp "$(ls "$work"/heap*.zst | head -n 1)" "$kept"
heaptrack_print --file "$kept" --print-leaks 1 --print-peaks 0 --print-allocators 0 --print-temporary 0 \
  >"$build/bench-box-creep.leaks.txt" 2>/dev/null || true
echo "heaptrack's file: $kept; what was still allocated at the end, by call site: $build/bench-box-creep.leaks.txt"
grep -E '^(total memory leaked|peak heap memory consumption|calls to allocation functions)' "$build/bench-box-creep.leaks.txt" || true
