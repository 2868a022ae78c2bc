#!/usr/bin/env bash
# The panel's memory and start-up time against the smallest Qt program of its shape (small_panel.cpp:
# a 400 x 1000 frameless window, 21 labels, a tray icon, a clock changing every second).
#
# On one Xvfb (1920 x 1080, 96 dpi) with icewm, every outside service on a closed loopback port, it
# starts each program RUNS times in turn (default 3), under Qt's default GL integration and under
# QT_XCB_GL_INTEGRATION=none, and prints the median resident memory (VmRSS) two seconds after the
# window is up (the panel slid in by Alt+1 first), the median time from exec to the window being
# mapped, and the ratios panel / small program.
# Goals: memory at most 1.2 x, start at most 1.3 x.
#
# Usage: bench/footprint.sh [RUNS]   (builds what it needs into $VANTOR_BUILD_DIR, else build/)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOR_BUILD_DIR:-$root/build}"
runs="${1:-3}"
export LC_ALL=C.UTF-8

"$root/scripts/build.sh" >/dev/null
panel="$build/vantor-desktop-tool"
small="$build/bench/small-panel"
waiter="$build/bench/wait-mapped"

# The desktop as the desktop tests make it (tests/desktop/lib.sh): Xvfb on a display it picks itself,
# icewm with its taskbar tray; everything started is ended, and the temporary folders removed, on exit.
export SELECTION_OWNER="${SELECTION_OWNER:-$build/tests/selection_owner}"
[ -x "$SELECTION_OWNER" ] || { echo "missing $SELECTION_OWNER (build with the tests: scripts/build.sh)" >&2; exit 1; }
# shellcheck source=../tests/desktop/lib.sh
source "$root/tests/desktop/lib.sh"
work=$(new_temp_dir)
start_display 1920 1080
start_wm icewm
for v in WEATHER_PAGE_BASE CONTENT_API_BASE HOT_SEARCH_BASE CALENDAR_IMAGE_API_BASE NEWS_IMAGE_FALLBACK_BASE \
  DAILY_IMAGE_API_BASE DAILY_IMAGE_FILE_BASE; do
  export "VANTOR_$v=http://127.0.0.1:9"
done

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# one_run PROGRAM_KIND: prints "START_MS RSS_KIB" for one start of the panel or the small program.
one_run() {
  local kind=$1 name pid mapped start dir
  if [ "$kind" = panel ]; then name=$PANEL_TITLE; else name="small panel window"; fi
  "$waiter" "$name" 30 >"$work/mapped" &
  local waiter_pid=$!
  wait_for 10 grep -q ready "$work/mapped"
  if [ "$kind" = panel ]; then
    dir="$work/panel-$RANDOM"
    mkdir -p "$dir"
    cp -r "$root/resources/img" "$dir/"
    start=$("$waiter" --now)
    (cd "$dir" && exec "$panel" >/dev/null 2>&1) &
  else
    start=$("$waiter" --now)
    "$small" >/dev/null 2>&1 &
  fi
  pid=$!
  wait "$waiter_pid" || { echo "$kind: no window" >&2; kill "$pid"; return 1; }
  mapped=$(sed -n 2p "$work/mapped")
  if [ "$kind" = panel ]; then
    # Parked after start-up, then slid in as a person would see it.
    sleep 1
    xdotool key alt+1
  fi
  sleep 2
  local rss
  rss=$(rss_kib "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$(((mapped - start) / 1000000)) $rss"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-8s %-12s %12s %12s %8s %14s %14s %8s\n' "GL" "" "panel RSS" "small RSS" "ratio" "panel start" "small start" "ratio"
for gl in default none; do
  if [ "$gl" = none ]; then export QT_XCB_GL_INTEGRATION=none; else unset QT_XCB_GL_INTEGRATION; fi
  : >"$work/panel.txt"
  : >"$work/small.txt"
  for _ in $(seq "$runs"); do
    one_run small >>"$work/small.txt"
    one_run panel >>"$work/panel.txt"
  done
  ps=$(cut -d' ' -f1 "$work/panel.txt" | median) pr=$(cut -d' ' -f2 "$work/panel.txt" | median)
  ss=$(cut -d' ' -f1 "$work/small.txt" | median) sr=$(cut -d' ' -f2 "$work/small.txt" | median)
  awk -v gl="$gl" -v pr="$pr" -v sr="$sr" -v ps="$ps" -v ss="$ss" 'BEGIN {
    printf "%-8s %-12s %9.1f MB %9.1f MB %8.2f %11d ms %11d ms %8.2f\n", gl, "median", pr / 1024, sr / 1024, pr / sr, ps, ss, ps / ss
  }'
done
echo "goals: memory ratio at most 1.20, start ratio at most 1.30 ($runs runs each)"
