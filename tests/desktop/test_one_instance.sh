#!/usr/bin/env bash
# One panel per user and display. A second start while the panel runs opens no second panel and no
# second tray icon: it ends with code 0 within a second, and the running panel slides in as on a tray
# click (it then has the keyboard: a click elsewhere slides it out again); a start while the panel is
# in leaves it in. Sixteen idle connections to the one-panel socket keep no --toggle out: it moves the
# panel. Two starts at the same moment give one panel, which comes in; so do two started with a bare
# environment (env -i: no HOME, no XDG_RUNTIME_DIR), whose lock is in the user database's home folder.
# After kill -9 of the panel, whose lock and socket stay behind, a new start runs normally and is
# reached by the next one. Where no private folder can hold the lock, the panel says so in a box and
# an X selection keeps a second panel out. A start that fails (no log can be written) shows a box in
# Chinese that SIGTERM closes (exit code 1). When the X server goes away, the panel stores the day's
# record and removes its lock and socket before it ends.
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
start_desktop 1920 1080 icewm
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

# later_start_brings_it_in LABEL: a later start ends, the running panel slides in, one of each.
later_start_brings_it_in() {
  another_start "$1"
  wait_for 2 panel_x_is $in_x || fail "$1: the running panel did not slide in (x = $(panel_x))"
  one_panel
}

start_parked_panel "$work" "first start"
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

# Sixteen connections (and four more) that send nothing, held by another process of the user's: a
# --toggle still moves the panel, once the idle ones have been closed (2 s), and its start ends with 0.
socket=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'vantor-desktop-tool-*.socket' | head -n 1)
[ -S "$socket" ] || fail "no socket in $XDG_RUNTIME_DIR"
python3 -c '
import socket, sys, time
held = []
for _ in range(20):
    s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); held.append(s)
time.sleep(30)' "$socket" &
idle=$!
pids+=($idle)
sleep 0.3
code=0
(cd "$work" && exec timeout 10 "$bin" --toggle >>"$work/later-starts.txt" 2>&1) || code=$?
[ "$code" = 0 ] || fail "--toggle behind 16 idle connections ended with $code: $(tail -n 2 "$work/later-starts.txt")"
wait_for 2 panel_x_is $in_x || fail "--toggle behind 16 idle connections did not move the panel (x = $(panel_x))"
kill "$idle"
"$bin" --toggle >>"$work/later-starts.txt" 2>&1 || fail "the second --toggle failed"
wait_for 2 panel_x_is $parked_x || fail "the second --toggle did not slide the panel out"
echo "16 idle connections: --toggle moved the panel in (exit code 0), the next one out"

quit_from_tray_menu
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code'"

# two_starts_at_once LABEL [ENV...]: two starts at the same moment (in the environment ENV, as `env`
# takes it); one of them must end with code 0, the other runs the panel. Sets panel_pid.
two_starts_at_once() {
  local label=$1 a b ended="" end=$((SECONDS + 10))
  shift
  (cd "$work" && exec env "$@" "$bin" >"$work/a.txt" 2>&1) &
  a=$!
  (cd "$work" && exec env "$@" "$bin" >"$work/b.txt" 2>&1) &
  b=$!
  pids+=($a $b)
  while [ -z "$ended" ] && [ $SECONDS -lt $end ]; do
    for p in $a $b; do kill -0 "$p" 2>/dev/null || ended=$p; done
    sleep 0.05
  done
  [ -n "$ended" ] || fail "of two starts $label, neither ended"
  wait_exit "$ended" 1
  [ "$exit_code" = 0 ] || fail "of two starts $label, one ended with code $exit_code"
  panel_pid=$a
  [ "$ended" = "$a" ] && panel_pid=$b
  kill -0 "$panel_pid" || fail "both starts $label ended"
}

two_starts_at_once "at the same moment"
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
start_parked_panel "$work" "after kill -9"
later_start_brings_it_in "after kill -9"
echo "after kill -9 a new start runs, and a later start reaches it"
quit_from_tray_menu
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "退出 after kill -9 ended the panel with '$exit_code'"

# Two starts at the same moment with a bare environment: no HOME and no XDG_RUNTIME_DIR, as a service
# or a launcher may start it. The home folder comes from the user database; nothing is made under /.
home=$(getent passwd "$(id -u)" | cut -d: -f6)
lock_name="vantor-desktop-tool-$(id -u)-_${DISPLAY#:}.lock"
# The services stay on loopback (their addresses have no blanks).
# shellcheck disable=SC2046
two_starts_at_once "with env -i" -i DISPLAY="$DISPLAY" PATH="$PATH" LC_ALL=C.UTF-8 $(env | grep '^VANTOR_.*_BASE=')
wait_for 20 panel_window || fail "no panel appeared (env -i)"
sleep 0.5
[ "$(panel_count)" = 1 ] || fail "$(panel_count) panel windows after two starts with env -i"
[ ! -e "/.cache/vantor-desktop-tool/$lock_name" ] || fail "the lock went to /.cache/vantor-desktop-tool"
[ -f "$home/.cache/vantor-desktop-tool/$lock_name" ] || fail "no lock $lock_name in $home/.cache/vantor-desktop-tool"
quit_from_tray_menu
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "退出 (env -i) ended the panel with '$exit_code'"
echo "two starts with env -i: one ended with code 0, one panel, its lock in $home/.cache"

# No private folder for the lock at all (the cache folder is a file, no runtime folder): the panel says
# so in a box, and an X selection of the display keeps a second panel out; the later start's --toggle
# reaches the running panel through it.
blocked=$(new_temp_dir)/cache-is-a-file
: >"$blocked"
unguarded=(env -u XDG_RUNTIME_DIR XDG_CACHE_HOME="$blocked")
(cd "$work" && exec "${unguarded[@]}" "$bin" >"$work/stdout.txt" 2>"$work/stderr.txt") &
panel_pid=$!
pids+=($panel_pid)
wait_for 20 panel_window || fail "no panel appeared without a lock folder"
wait_for 5 window_named 错误信息 || fail "no box says that the lock could not be made"
box=$(window_named 错误信息)
screenshot "$VANTOR_ARTIFACTS/one-instance-no-lock-folder.png"
grep -q '单实例锁由X选择区' "$work/log.log" || fail "log.log does not say that an X selection serves as the lock"
code=0
(cd "$work" && exec timeout 10 "${unguarded[@]}" "$bin" --toggle >>"$work/later-starts.txt" 2>&1) || code=$?
[ "$code" = 0 ] || fail "--toggle without a lock folder ended with $code"
wait_for 2 panel_x_is $in_x || fail "--toggle without a lock folder did not move the panel (x = $(panel_x))"
[ "$(panel_count)" = 1 ] || fail "$(panel_count) panel windows without a lock folder"
kill -TERM "$panel_pid"
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "SIGTERM (no lock folder) ended the panel with '$exit_code'"
echo "no lock folder: a box said so, the X selection kept one panel, --toggle reached it"

# A start that fails: no log can be written (log.log is a folder). The box says why in Chinese, names
# the folder, and SIGTERM closes it: the start ends with code 1.
failing=$(new_temp_dir)
cp -r "$src/resources/img" "$failing/"
mkdir "$failing/log.log"
(cd "$failing" && exec "$bin" >"$failing/stdout.txt" 2>"$failing/stderr.txt") &
failed_pid=$!
pids+=($failed_pid)
wait_for 20 window_named 错误信息 || fail "no box for the failed start"
screenshot "$VANTOR_ARTIFACTS/one-instance-start-failure.png"
for part in '无法启动' '无法打开日志文件' "工作文件夹: $failing"; do
  grep -qF "$part" "$failing/stderr.txt" || fail "the failed start does not say '$part': $(cat "$failing/stderr.txt")"
done
! grep -qi 'cannot\|denied\|directory' "$failing/stderr.txt" || fail "the failed start says it in English: $(cat "$failing/stderr.txt")"
kill -TERM "$failed_pid"
wait_exit "$failed_pid" 2
[ "$exit_code" = 1 ] || fail "SIGTERM during the box of a failed start: '$exit_code' (expected 1 within 2 s)"
echo "a failed start: its box in Chinese named the folder; SIGTERM closed it, exit code 1"

# The X server goes away under a running panel: the day's record is stored (a record for today appears
# where there was none), the lock and the socket are removed, and the log says why it ended.
rm -f "$work/config/drinking_config.json"
start_parked_panel "$work" "before the X server goes"
stop_wm
kill "$xvfb_pid"
wait_exit "$panel_pid" 5
[ "$exit_code" != timeout ] || fail "the panel did not end when the X server went"
grep -q 'X显示服务器已断开' "$work/log.log" || fail "log.log does not say that the X server went: $(tail -n 3 "$work/log.log")"
grep -q "\"date\": \"$(date +%F)\"" "$work/config/drinking_config.json" 2>/dev/null ||
  fail "today's record was not stored: $(cat "$work/config/drinking_config.json" 2>&1)"
[ -z "$(find "$XDG_RUNTIME_DIR" -name 'vantor-desktop-tool-*')" ] || fail "the lock or socket stayed: $(ls "$XDG_RUNTIME_DIR")"
echo "the X server went: the record was stored, lock and socket removed, the log says why (exit code $exit_code)"
