#!/usr/bin/env bash
# Wake-ups of the panel while it idles, beside conky showing a clock with seconds, in one X server.
#
# Under Xvfb with icewm and a session bus, it starts the panel (in a temporary working directory with
# the project's pictures) and conky side by side, lets start-up settle, then counts the context
# switches (voluntary + nonvoluntary, /proc/PID/task/*/status) of every thread of each program and of
# every child process it starts (the panel's fetch helper) over SECONDS with the panel parked, and over
# SECONDS with the panel slid in (Alt+1 through XTEST), and over SECONDS parked again from the
# second after it slid out (what is left of a slide shows there). Each switch is one wake-up of a thread, or one
# time it was put off the CPU while it ran. The threads and children are sampled every 10 ms, so that
# one that starts and ends inside the window counts too (one that lives less than 10 ms can be missed,
# and a child's last few milliseconds: the number of children seen is printed). It prints the totals
# per minute, the goals, the split per thread, and the minutes of each window at which the panel
# refreshes something (the holiday list every 5 minutes, the weather every 10): those cost more.
# Goals: parked at most 6 a minute, slid in at most 75 a minute, every thread and child counted.
#
# Usage: bench/wakeups.sh [PANEL_BINARY] [SECONDS]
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
for tool in Xvfb icewm xdotool xwininfo python3 dbus-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

# The desktop as the desktop tests make it (tests/desktop/lib.sh): Xvfb on a display it picks itself,
# a session bus, icewm with its taskbar tray; everything started is ended on exit.
export SELECTION_OWNER="${SELECTION_OWNER:-$(dirname "$panel")/tests/selection_owner}"
[ -x "$SELECTION_OWNER" ] || { echo "missing $SELECTION_OWNER (build with the tests: scripts/build.sh)" >&2; exit 1; }
# shellcheck source=../tests/desktop/lib.sh
source "$root/tests/desktop/lib.sh"
work=$(new_temp_dir)
start_desktop "$screen_width" 800 icewm

start_panel "$panel" "$root" "$work/panel"
panel_window="$(panel_window)"

# conky in a window of its own: the time with seconds and the date, redrawn every second.
start_conky_clock "$work"

# The counter: samples every 10 ms the switches of each thread of both programs and of their children
# (any depth), keeping each thread's first and last figure; a thread seen first inside the window
# counts from zero (it was born there). Prints one block per program.
cat >"$work/count.py" <<'EOF'
import os, sys, time

def switches(path):
    v = n = 0
    try:
        with open(path + "/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    v = int(line.split()[1])
                elif line.startswith("nonvoluntary_ctxt_switches:"):
                    n = int(line.split()[1])
        with open(path + "/comm") as f:
            name = f.read().strip()
    except OSError:
        return None
    return name, v, n

def children(pid):
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        try:
            with open("/proc/%d/task/%d/children" % (p, p)) as f:
                kids = [int(k) for k in f.read().split()]
        except OSError:
            kids = []
        found += kids
        todo += kids
    return found

def sample(pid, seen, first_round):
    for proc in [pid] + children(pid):
        try:
            tids = os.listdir("/proc/%d/task" % proc)
        except OSError:
            continue
        for tid in tids:
            got = switches("/proc/%d/task/%s" % (proc, tid))
            if got is None:
                continue
            key = (proc, int(tid))
            if key not in seen:
                seen[key] = [got[0], got[1:] if first_round else (0, 0), got[1:]]
            seen[key][0] = got[0]
            seen[key][2] = got[1:]

# Sets of the system clock (by anyone on the machine), counted the way the panel's minute thread sees
# them: a timer on the real-time clock that each set cancels. The minute thread wakes on each, by
# design (it follows a clock set back or forward), so they are printed beside its figure.
import ctypes, select, struct, threading
clock_sets = [0]
def count_clock_sets():
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.timerfd_create(0, 0o2000000)  # CLOCK_REALTIME, TFD_CLOEXEC
    if fd < 0:
        clock_sets[0] = None
        return
    far = struct.pack("qqqq", 0, 0, 2 ** 62, 0)  # no interval, a time far ahead
    while True:
        # TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET
        if libc.timerfd_settime(fd, 3, ctypes.c_char_p(far), None) != 0:
            clock_sets[0] = None
            return
        select.select([fd], [], [])
        try:
            os.read(fd, 8)
        except OSError:
            clock_sets[0] += 1
threading.Thread(target=count_clock_sets, daemon=True).start()

seconds = float(sys.argv[1])
progs = [(label, int(pid)) for label, pid in zip(sys.argv[2::2], sys.argv[3::2])]
seen = {label: {} for label, _ in progs}
began = time.time()
for label, pid in progs:
    sample(pid, seen[label], True)
end = time.monotonic() + seconds
while time.monotonic() < end:
    time.sleep(0.01)
    for label, pid in progs:
        sample(pid, seen[label], False)
marks = [m for m in range(int(began // 60) + 1, int(time.time() // 60) + 1) if m % 5 == 0]
print("clock_sets %s" % ("unknown" if clock_sets[0] is None else clock_sets[0]))
print("refreshes %s" % (" ".join(time.strftime("%H:%M", time.localtime(m * 60)) + (" (holiday list, weather)" if m % 10 == 0 else " (holiday list)") for m in marks) or "none"))
for label, pid in progs:
    rows = []
    for (proc, tid), (name, start, last) in seen[label].items():
        who = name if proc == pid else "child %d: %s" % (proc, name)
        rows.append((last[0] - start[0] + last[1] - start[1], who, tid, last[0] - start[0], last[1] - start[1]))
    total = sum(r[0] for r in rows)
    kids = len({proc for proc, _ in seen[label] if proc != pid})
    print("%s %d %d" % (label, total, kids))
    for count, who, tid, v, n in sorted(rows, key=lambda r: (-r[0], r[2])):
        print("  %7.1f/min  %-28s (tid %d; %d voluntary, %d put off the CPU)" % (count * 60.0 / seconds, who, tid, v, n))
EOF

# Start-up fetches and the first slide are over once the panel is parked; then a short settling time.
wait_for 60 sh -c "[ \"\$(xwininfo -id $panel_window | awk '/Absolute upper-left X/ { print \$4 }')\" -ge $screen_width ]" ||
  { echo "the panel did not park beyond the right edge" >&2; exit 1; }
sleep 15

# measure LABEL GOAL: counts for SECONDS, prints the totals per minute against the goal and the split.
measure() {
  local out
  out="$(python3 "$work/count.py" "$seconds" panel "$panel_pid" conky "$conky_pid")"
  awk -v label="$1" -v goal="$2" -v s="$seconds" '
    $1 == "panel" || $1 == "conky" { per[$1] = $2 * 60 / s; kids[$1] = $3 }
    $1 == "refreshes" { sub(/^refreshes /, ""); refreshes = $0 }
    $1 == "clock_sets" { clock_sets = $2 }
    END {
      # The minute thread wakes once for each set of the system clock (by anyone): that part is the
      # machine, not the panel: shown apart.
      own = per["panel"] - (clock_sets ~ /^[0-9]+$/ ? clock_sets * 60 / s : 0)
      printf "%-8s panel %6.1f a minute, %.1f less the clock sets (goal: at most %d; %d children)   conky %6.1f a minute   %s\n",
        label, per["panel"], own, goal, kids["panel"], per["conky"], (per["panel"] <= goal ? "met" : (own <= goal ? "met but for the clock sets" : "NOT MET"))
      printf "  refresh minutes in the window: %s; the system clock was set %s times (each wakes the minute thread)\n", refreshes, clock_sets
    }' <<<"$out"
  sed -e "/^refreshes /d" -e "/^clock_sets /d" -e "s/^\(panel\|conky\) .*/  \1, per thread:/" <<<"$out"
}

echo "display $DISPLAY, $seconds s per measurement; wake-ups are context switches (voluntary + nonvoluntary)"
echo "parked after the start (x = $(panel_x)): measuring..."
parked="$(measure parked 6)"

xdotool key alt+1
wait_for 5 sh -c "[ \"\$(xwininfo -id $panel_window | awk '/Absolute upper-left X/ { print \$4 }')\" -eq $((screen_width - panel_width)) ]" ||
  { echo "Alt+1 did not slide the panel in (x = $(panel_x))" >&2; exit 1; }
sleep 1
echo "slid in (x = $(panel_x)): measuring..."
slid_in="$(measure "slid in" 75)"

xdotool key alt+1
wait_for 5 sh -c "[ \"\$(xwininfo -id $panel_window | awk '/Absolute upper-left X/ { print \$4 }')\" -ge $screen_width ]" ||
  { echo "Alt+1 did not slide the panel out (x = $(panel_x))" >&2; exit 1; }
sleep 1
echo "parked again after the slide (x = $(panel_x)): measuring..."
parked_again="$(measure "parked 2" 6)"

echo
echo "$parked"
echo "$slid_in"
echo "$parked_again"
