#!/usr/bin/env bash
# Whether the panel keeps answering while its services are silent: every service on a loopback server
# that accepts requests and never answers (a dead proxy, a captive portal), against the same with every
# service refused at once.
#
# On one Xvfb (1920 x 1080, 96 dpi) with icewm, it prints, for one run:
# - the time from exec to "Alt+1 has brought the panel in", with silent and with refused services;
# - the longest time the clock stood still while a reading button's request hung;
# - the time Alt+1 takes to answer while that request hangs: until the panel moves, and until it is out;
# - the longest time the clock stood still over a minute tick whose holiday (and, every tenth minute,
#   weather) refresh hung. The run waits for the next minute divisible by five: up to five minutes.
# Goals: the silent start at most 0.5 s longer than the refused one; the clock never still for more
# than 1.2 s; Alt+1 answered within 0.5 s.
#
# Usage: bench/responsiveness.sh   (builds what it needs into $VANTOR_BUILD_DIR, else build/; with
# VANTOR_NO_BUILD=1 it takes the programs found there as they are)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOR_BUILD_DIR:-$root/build}"
export LC_ALL=C.UTF-8

[ -n "${VANTOR_NO_BUILD:-}" ] || "$root/scripts/build.sh" >/dev/null
bin="$build/vantor-desktop-tool"
waiter="$build/bench/wait-mapped"
export SELECTION_OWNER="${SELECTION_OWNER:-$build/tests/selection_owner}"
fixture_server="$build/tests/fixture_server"
export CLOCK_STILL="$build/bench/clock-still"
for f in "$SELECTION_OWNER" "$fixture_server" "$CLOCK_STILL"; do
  [ -x "$f" ] || { echo "missing $f (build with the tests: scripts/build.sh)" >&2; exit 1; }
done
# shellcheck source=../tests/desktop/lib.sh
source "$root/tests/desktop/lib.sh"
parked_x=1920
in_x=1520
click_panel_at() { xdotool mousemove $(($(panel_x) + $1)) "$2" click 1; }
reading_button=(342 460)
reading_rainbow=(278 595) # 彩虹屁
ms_since() { echo $((($("$waiter" --now) - $1) / 1000000)); }

start_display 1920 1080
start_wm icewm

# start_to_hotkey: starts the panel and sets hotkey_in_ms to the milliseconds from exec until Alt+1,
# pressed as soon as the panel's window exists (and again every two seconds while the panel stays out,
# a press made before the panel listened being lost), has brought it in.
start_to_hotkey() {
  local work start
  work=$(new_temp_dir)
  cp -r "$root/resources/img" "$work/"
  start=$("$waiter" --now)
  (cd "$work" && exec "$bin" >/dev/null 2>&1) &
  panel_pid=$!
  pids+=($panel_pid)
  wait_for 30 panel_window || fail "the panel window did not appear"
  local pressed=0 now
  until panel_x_is $in_x; do
    now=$("$waiter" --now)
    if [ $((now - pressed)) -gt 2000000000 ]; then
      xdotool key alt+1
      pressed=$now
    fi
    [ $(((now - start) / 1000000000)) -lt 60 ] || fail "Alt+1 never brought the panel in"
    sleep 0.05
  done
  hotkey_in_ms=$(ms_since "$start")
}

stop_panel() {
  kill "$panel_pid" 2>/dev/null || true
  wait "$panel_pid" 2>/dev/null || true
}

# Refused: nothing listens on port 9. One start first, not counted, so that both counted starts find
# the program's files in the page cache.
point_every_service_at http://127.0.0.1:9
start_to_hotkey
stop_panel
start_to_hotkey
refused_ms=$hotkey_in_ms
stop_panel

start_silent_server "$fixture_server"
start_to_hotkey
silent_ms=$hotkey_in_ms

# A reading request that hangs: the clock, then Alt+1.
click_panel_at "${reading_button[@]}"
sleep 0.3
click_panel_at "${reading_rainbow[@]}"
read -r reading_still_ms reading_interval <<<"$(clock_still_ms 4)"
start=$("$waiter" --now)
xdotool key alt+1
until ! panel_x_is $in_x; do
  [ "$(ms_since "$start")" -lt 5000 ] || fail "Alt+1 did not move the panel while the request hung"
done
hotkey_ms=$(ms_since "$start")
wait_for 5 panel_x_is $parked_x || fail "Alt+1 did not slide the panel out while the request hung"
slid_out_ms=$(ms_since "$start")
wait_for 15 window_named 错误信息 || fail "no error box for the hung request"
xdotool key Return
sleep 0.5

# A minute refresh that hangs: the panel in from a few seconds before the tick to ten seconds after.
minute=$((10#$(date +%M)))
next=$(((minute / 5 + 1) * 5))
wait_s=$(((next - minute) * 60 - 10#$(date +%S) - 4))
[ "$wait_s" -gt 0 ] || wait_s=0
echo "waiting ${wait_s} s for the refresh at minute $((next % 60))" >&2
sleep "$wait_s"
xdotool key alt+1
wait_for 2 panel_x_is $in_x || fail "Alt+1 did not bring the panel in before the minute tick"
read -r refresh_still_ms refresh_interval <<<"$(clock_still_ms 14)"
stop_panel

printf '%-58s %8s\n' "exec to Alt+1 bringing the panel in, services refused" "$refused_ms ms"
printf '%-58s %8s\n' "exec to Alt+1 bringing the panel in, services silent" "$silent_ms ms"
printf '%-58s %8s\n' "  silent minus refused (goal at most 500 ms)" "$((silent_ms - refused_ms)) ms"
printf '%-58s %8s\n' "clock still at most, reading request hung (goal 1200 ms)" "$reading_still_ms ms"
printf '%-58s %8s\n' "clock still at most, minute refresh hung (goal 1200 ms)" "$refresh_still_ms ms"
printf '%-58s %8s\n' "Alt+1 answered (the panel moves), request hung (goal 500 ms)" "$hotkey_ms ms"
printf '%-58s %8s\n' "  and the panel is out (its slide takes 200 ms)" "$slid_out_ms ms"
echo "(the clock was sampled every $reading_interval ms and $refresh_interval ms)"
met=yes
[ $((silent_ms - refused_ms)) -le 500 ] || met=no
[ "$reading_still_ms" -le 1200 ] && [ "$refresh_still_ms" -le 1200 ] || met=no
[ "$hotkey_ms" -le 500 ] || met=no
echo "goals met: $met"
