#!/usr/bin/env bash
# Idle cost of the panel, measured against conky showing a clock with seconds and the date.
#
# Under Xvfb with icewm, it starts the panel (in a temporary working directory with the project's
# pictures) and conky side by side, lets start-up settle, then reads the CPU time each process
# spends over SECONDS with the panel slid out, and over SECONDS with the panel slid in (Alt+1 sent
# through XTEST): utime + stime from /proc/PID/stat, and the scheduler's nanoseconds from
# /proc/PID/task/*/schedstat, with the CPU time of the children each waited for (cutime + cstime:
# the panel's fetch helper). It prints the figures and the ratios panel / conky.
# Targets: slid out at most 1, slid in at most 1.5.
#
# Usage: bench/idle_cpu.sh [PANEL_BINARY] [SECONDS]
#   PANEL_BINARY defaults to $VANTOR_BUILD_DIR/vantor-desktop-tool, else build/vantor-desktop-tool.
#   SECONDS defaults to 60.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
panel="${1:-${VANTOR_BUILD_DIR:-$root/build}/vantor-desktop-tool}"
seconds="${2:-60}"
screen_width=1280
panel_width=400
export LC_ALL=C.UTF-8

[ -x "$panel" ] || { echo "panel binary not found: $panel (build it first)" >&2; exit 1; }
panel="$(realpath "$panel")"

# shellcheck source=lib.sh
source "$root/bench/lib.sh"
need_conky
for tool in Xvfb icewm xdotool xwininfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

# The desktop as the desktop tests make it (tests/desktop/lib.sh): Xvfb on a display it picks itself,
# icewm with its taskbar tray; everything started is ended, and the temporary folders removed, on exit.
export SELECTION_OWNER="${SELECTION_OWNER:-$(dirname "$panel")/tests/selection_owner}"
[ -x "$SELECTION_OWNER" ] || { echo "missing $SELECTION_OWNER (build with the tests: scripts/build.sh)" >&2; exit 1; }
# shellcheck source=../tests/desktop/lib.sh
source "$root/tests/desktop/lib.sh"
work=$(new_temp_dir)
start_display "$screen_width" 800
start_wm icewm

# The panel, as the run script starts it: its own working directory with the pictures in it.
mkdir -p "$work/panel"
cp -r "$root/resources/img" "$work/panel/"
(cd "$work/panel" && exec "$panel" >"$work/panel.out" 2>"$work/panel.err") &
panel_pid=$!
pids+=("$panel_pid")
wait_for 60 xdotool search --name "$PANEL_TITLE" || { echo "the panel window did not appear" >&2; exit 1; }
panel_window="$(xdotool search --name "$PANEL_TITLE" | head -n1)"

# conky in a window of its own: the time with seconds and the date, redrawn every second.
start_conky_clock "$work"

# utime + stime of a process, in clock ticks (threads that ended included). The command name in
# field 2 may hold blanks and parentheses, so the fields are counted from the last ")".
cpu_ticks() {
  local stat
  stat="$(cat "/proc/$1/stat")"
  stat="${stat##*) }"
  echo "$stat" | awk '{ print $12 + $13 }'
}
# cutime + cstime: the CPU time of its children that ended and were waited for (the panel's fetch
# helper, one for each request), in clock ticks.
child_ticks() {
  local stat
  stat="$(cat "/proc/$1/stat")"
  stat="${stat##*) }"
  echo "$stat" | awk '{ print $14 + $15 }'
}
# CPU time of a process's live threads in nanoseconds, from the scheduler: finer than clock ticks,
# which matters for conky's few milliseconds a minute, but blind to threads that end in between.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%.0f\n", ns }'; }
hz="$(getconf CLK_TCK)"
panel_x() { xwininfo -id "$panel_window" | awk '/Absolute upper-left X/ { print $4 }'; }

# measure SECONDS: prints "panel_ticks panel_ns panel_child_ticks conky_ticks conky_ns
# conky_child_ticks" for the next SECONDS.
measure() {
  local pt0 pn0 pc0 ct0 cn0 cc0 pt1 pn1 pc1 ct1 cn1 cc1
  kill -0 "$panel_pid" && kill -0 "$conky_pid"
  pt0="$(cpu_ticks "$panel_pid")" pn0="$(cpu_ns "$panel_pid")" pc0="$(child_ticks "$panel_pid")"
  ct0="$(cpu_ticks "$conky_pid")" cn0="$(cpu_ns "$conky_pid")" cc0="$(child_ticks "$conky_pid")"
  sleep "$1"
  pt1="$(cpu_ticks "$panel_pid")" pn1="$(cpu_ns "$panel_pid")" pc1="$(child_ticks "$panel_pid")"
  ct1="$(cpu_ticks "$conky_pid")" cn1="$(cpu_ns "$conky_pid")" cc1="$(child_ticks "$conky_pid")"
  echo "$((pt1 - pt0)) $((pn1 - pn0)) $((pc1 - pc0)) $((ct1 - ct0)) $((cn1 - cn0)) $((cc1 - cc0))"
}

# report LABEL PANEL_TICKS PANEL_NS PANEL_CHILD_TICKS CONKY_TICKS CONKY_NS CONKY_CHILD_TICKS TARGET
report() {
  awk -v label="$1" -v pt="$2" -v pn="$3" -v pc="$4" -v ct="$5" -v cn="$6" -v cc="$7" -v target="$8" -v hz="$hz" 'BEGIN {
    # A thread that ended inside the window counts in the ticks only; take the larger figure. The
    # time of the children is added: work handed to the fetch helper counts as work of the panel.
    p = pn / 1e9; if (pt / hz > p + 1 / hz) p = pt / hz
    c = cn / 1e9; if (ct / hz > c + 1 / hz) c = ct / hz
    p += pc / hz; c += cc / hz; pt += pc; ct += cc
    printf "%-9s panel %8.3f s (%d ticks)   conky %8.3f s (%d ticks)   ", label, p, pt, c, ct
    if (c > 0) printf "ratio %.2f (target: at most %s)\n", p / c, target
    else print "ratio n/a (conky used no measurable CPU)"
  }'
}

# Start-up fetches and the first slide are over once the panel is parked; then a short settling time.
wait_for 60 sh -c "[ \"\$(xwininfo -id $panel_window | awk '/Absolute upper-left X/ { print \$4 }')\" -ge $screen_width ]" ||
  { echo "the panel did not park beyond the right edge" >&2; exit 1; }
sleep 5

echo "display $DISPLAY, $seconds s per measurement, $hz clock ticks per second"
echo "slid out (x = $(panel_x)): measuring..."
read -r out_pt out_pn out_pc out_ct out_cn out_cc < <(measure "$seconds")

xdotool key alt+1
wait_for 5 sh -c "[ \"\$(xwininfo -id $panel_window | awk '/Absolute upper-left X/ { print \$4 }')\" -eq $((screen_width - panel_width)) ]" ||
  { echo "Alt+1 did not slide the panel in (x = $(panel_x))" >&2; exit 1; }
sleep 1
echo "slid in (x = $(panel_x)): measuring..."
read -r in_pt in_pn in_pc in_ct in_cn in_cc < <(measure "$seconds")
xdotool key alt+1

echo
report "slid out" "$out_pt" "$out_pn" "$out_pc" "$out_ct" "$out_cn" "$out_cc" 1
report "slid in" "$in_pt" "$in_pn" "$in_pc" "$in_ct" "$in_cn" "$in_cc" 1.5
