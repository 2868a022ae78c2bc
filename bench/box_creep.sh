#!/usr/bin/env bash
# Memory per Reading box: the panel under heaptrack on Xvfb with icewm, the 生活小窍门 box opened and
# closed BOXES times (default 300) with real clicks and Esc, the services on the fixture server. Prints
# the panel's resident memory after 20 boxes and at the end, and heaptrack's summary: what was still
# allocated at the end and where it grew most.
#
# Usage: bench/box_creep.sh [BOXES]   (uses what scripts/build.sh built into $VANTOR_BUILD_DIR, else build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOR_BUILD_DIR:-$root/build}"
boxes="${1:-300}"
export LC_ALL=C.UTF-8 SELECTION_OWNER="$build/tests/selection_owner"
# shellcheck source=../tests/desktop/lib.sh
source "$root/tests/desktop/lib.sh"
start_fixture_server "$build/tests/fixture_server"
start_display 1280 800
start_wm icewm
work=$(new_temp_dir)
cp -r "$root/resources/img" "$work/"
(cd "$work" && exec heaptrack -o "$work/heap" "$build/vantor-desktop-tool" >"$work/out.txt" 2>&1) &
heaptrack_pid=$!
pids+=($heaptrack_pid)
wait_for 60 panel_window || fail "the panel did not appear"
panel_pid=$(pgrep -n -f "^$build/vantor-desktop-tool$")
click_panel_at() { xdotool mousemove $(($(panel_x) + $1)) "$2" click 1; }
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$panel_pid/status"; }
one_box() {
  panel_x_is 880 || xdotool key alt+1
  wait_for 15 panel_x_is 880 || fail "Alt+1 did not slide the panel in"
  sleep 0.3
  click_panel_at 278 535
  wait_for 20 window_named 生活小窍门 || fail "the box did not open"
  xdotool key Escape
  wait_for 5 sh -c "! xdotool search --onlyvisible --name '^生活小窍门\$' >/dev/null 2>&1" || fail "Esc did not close it"
}
xdotool key alt+1
wait_for 5 panel_x_is 880 || fail "Alt+1 did not slide the panel in"
click_panel_at 342 460 # Reading
xdotool key alt+1
for i in $(seq 1 20); do one_box; done
early=$(rss)
for i in $(seq 21 "$boxes"); do one_box; done
late=$(rss)
echo "resident after 20 boxes: $early kB; after $boxes: $late kB; $(((late - early) * 1024 / (boxes - 20))) bytes a box"
kill -TERM "$panel_pid"
# heaptrack has written its file when it ends, after the program.
wait "$heaptrack_pid" || true
kept="$build/bench-box-creep.heaptrack.zst"
cp "$(ls "$work"/heap*.zst | head -n 1)" "$kept"
heaptrack_print "$kept" --print-leaks 1 --print-peaks 0 --print-allocators 0 --print-temporary 0 \
  --print-histogram 0 >"$build/bench-box-creep.leaks.txt" 2>/dev/null || true
echo "heaptrack's file: $kept; what was still allocated at the end, by call site: $build/bench-box-creep.leaks.txt"
grep -E '^(total memory leaked|peak heap memory consumption|calls to allocation functions)' "$build/bench-box-creep.leaks.txt" || true
