#!/usr/bin/env bash
# In with the keyboard every time, out on a click elsewhere, Alt+1 the panel's alone, notifications
# seen: under one window manager (icewm with its tray; openbox or xfwm4 with trayer), with only the
# pointer moves, clicks and keys of a person through XTEST, beside a terminal (xterm) that records
# every byte it receives.
#
# 1. Ten cycles: a click into the terminal, a tray click, the panel in with the keyboard (letters typed
#    reach it, none the terminal), a click into the terminal, the panel out within a second and the
#    terminal's keyboard back. Three more each through `--toggle` and the tray menu's 显示面板.
# 2. Alt+1 typed in the terminal brings the panel in with the keyboard and a second one takes it out;
#    nothing of either arrives in the terminal. log.log says that Alt+1 is the panel's own.
# 3. A real notification server (xfce4-notifyd): a bubble up before the panel slides in, and one shown
#    while it is in, stand above the panel (the stacking order and the screen's pixels).
# 4. Another program holds Alt+1 (a desktop shortcut bound to --toggle): one press, one toggle, and
#    log.log says that the panel leaves the key to it.
#
# Usage: focus_cycles.sh WINDOW_MANAGER   (icewm, openbox or xfwm4)
# Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_ARTIFACTS, SELECTION_OWNER, SHORTCUT_HOLDER (ctest).
source "$(dirname "$0")/lib.sh"
wm=$1
bin=$VANTOR_PANEL artifacts=$VANTOR_ARTIFACTS
parked_x=1920
in_x=1520
notifyd=/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd
[ -x "$notifyd" ] || fail "xfce4-notifyd is not installed (scripts/install-deps.sh installs it)"

start_desktop 1920 1080 "$wm"
start_parked_panel
panel=$(panel_window)

# The terminal: raw mode, every byte it receives written to a file at once.
received=$(new_temp_dir)/received
: >"$received"
xterm -geometry 80x20+100+100 -T recorder -e sh -c "stty raw -echo; exec cat >'$received'" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 window_named recorder || fail "the terminal did not appear"
terminal=$(window_named recorder)
read -r tx ty tw th <<<"$(window_geometry "$terminal")"
click_terminal() { xdotool mousemove $((tx + tw / 2)) $((ty + th / 2)) click 1; }
# type_reaches_terminal TEXT: the keys typed now arrive in the terminal, and only they.
type_reaches_terminal() {
  local before
  before=$(cat "$received")
  xdotool type --delay 20 "$1"
  wait_for 3 sh -c "[ \"\$(cat '$received')\" = '$before$1' ]" ||
    fail "$2: the keys '$1' did not reach the terminal (it holds '$(cat "$received")')"
}
terminal_holds() { [ "$(cat "$received")" = "$1" ] || fail "$2: the terminal received '$(cat "$received")', expected '$1'"; }
click_terminal
sleep 0.3
type_reaches_terminal a "at the start"

# in_with_keyboard HOW: the panel came in, has the keyboard, and letters typed now reach none but it.
in_with_keyboard() {
  local before
  wait_for 2 panel_x_is $in_x || fail "$1: the panel did not slide in (x = $(panel_x))"
  wait_for 2 has_focus "$panel" || fail "$1: the panel came in without the keyboard (focus on $(xdotool getwindowfocus))"
  before=$(cat "$received")
  xdotool type --delay 20 zz
  sleep 0.2
  terminal_holds "$before" "$1: letters typed while the panel is in"
}
# within_ms MS COMMAND...: retries the command until it succeeds, for at most MS milliseconds from now
# (wait_for counts whole seconds of the shell's clock: "1" may be anything up to a second).
within_ms() {
  local end=$(($(date +%s%N) / 1000000 + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $(($(date +%s%N) / 1000000)) -lt $end ] || return 1
    sleep 0.05
  done
}
# out_on_click HOW: a click into the terminal slides the panel out within a second; its keys go there.
out_on_click() {
  click_terminal
  within_ms 1000 panel_x_is $parked_x ||
    fail "$1: a click into the terminal did not slide the panel out within 1 s (x = $(panel_x))"
  type_reaches_terminal b "$1: after the panel went out"
}

# ---- 1. Ten cycles through the tray, three through --toggle, three through the tray menu ----
for i in 1 2 3 4 5 6 7 8 9 10; do
  click_tray_icon
  in_with_keyboard "tray click $i"
  out_on_click "tray click $i"
done
echo "1. ten tray clicks: each in with the keyboard, each out on a click into the terminal within 1 s"
for i in 1 2 3; do
  (cd "$work" && "$bin" --toggle >/dev/null 2>&1)
  in_with_keyboard "--toggle $i"
  out_on_click "--toggle $i"
done
echo "1. three --toggle: the same"
for i in 1 2 3; do
  click_tray_icon 3
  wait_for 3 menu_open || fail "the tray menu did not open ($i)"
  xdotool key Down Return # the first entry: 显示面板
  in_with_keyboard "the menu's 显示面板 $i"
  out_on_click "the menu's 显示面板 $i"
done
echo "1. three times the tray menu's 显示面板: the same"

# ---- 2. Alt+1 in the terminal ----
grep -q '全局快捷键Alt+1: 已向X服务器注册' "$work/log.log" || fail "log.log does not say that Alt+1 is the panel's own"
before=$(cat "$received")
xdotool key alt+1
in_with_keyboard "Alt+1"
xdotool key alt+1
wait_for 2 panel_x_is $parked_x || fail "a second Alt+1 did not slide the panel out"
type_reaches_terminal c "after Alt+1 twice"
terminal_holds "${before}c" "Alt+1 twice"
echo "2. Alt+1 in the terminal: in with the keyboard, out again; nothing of it reached the terminal"

# ---- 3. Notifications above the panel ----
# Opaque bubbles: under xfwm4's compositor a bubble is see-through by default, and what a bubble shows
# would then depend on what lies behind it.
xfconf-query -c xfce4-notifyd -p /initial-opacity -n -t double -s 1.0 ||
  fail "xfce4-notifyd's opacity could not be set (xfconf)"
"$notifyd" >/dev/null 2>&1 &
pids+=($!)
# bubble_window SUMMARY: the shown window of xfce4-notifyd's bubble (its title is the summary).
bubble_window() { xdotool search --onlyvisible --classname xfce4-notifyd 2>/dev/null | sed -n 1p | grep .; }
# top_level ID: the child of the root that holds the window (a frame where the window manager made one).
top_level() {
  local w=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/{print $4}')
  while :; do
    parent=$(xwininfo -children -id "$w" | awk '/Parent window id:/{print $4}')
    [ -n "$parent" ] || return 1
    [ "$parent" = "$root" ] && { echo "$w"; return 0; }
    w=$parent
  done
}
# above_panel ID: the window's top level stands above the panel among the root's children.
above_panel() {
  local top order
  top=$(top_level "$1")
  order=$(xwininfo -root -children | awk '/^     0x/{print $1}' | tac) # xwininfo lists top first; now bottom first
  awk -v a="$(printf '0x%x' "$panel")" -v b="$top" '$1 == a {pa = NR} $1 == b {pb = NR} END {exit !(pa && pb && pb > pa)}' <<<"$order"
}
# bubble_seen ID: the bubble's rectangle on screen is what it was before the panel came in.
bubble_seen() { [ "$(region_sum $bx $by $bw $bh)" = "$bubble_sum" ]; }
wait_for 10 sh -c "dbus-send --session --print-reply --dest=org.freedesktop.Notifications /org/freedesktop/Notifications org.freedesktop.Notifications.GetServerInformation >/dev/null" ||
  fail "xfce4-notifyd did not come on the session bus"
first_id=$(notify-send -p -t 0 '喝水提醒' '该喝水了')
wait_for 5 bubble_window || fail "no notification bubble was shown"
bubble=$(bubble_window)
sleep 1 # its fade-in
read -r bx by bw bh <<<"$(window_geometry "$bubble")"
[ $((bx + bw)) -gt $in_x ] || fail "the bubble ($bx,$by ${bw}x$bh) is not where the panel comes in"
# Its inside: its rounded corners and its border are drawn see-through by a compositor.
bx=$((bx + 10)) by=$((by + 10)) bw=$((bw - 20)) bh=$((bh - 20))
bubble_sum=$(region_sum $bx $by $bw $bh)
click_tray_icon
wait_for 2 panel_x_is $in_x || fail "the panel did not slide in beside the bubble"
sleep 0.5
above_panel "$bubble" || fail "the bubble up before the panel came in is beneath it ($(xwininfo -root -children | grep -E "$(printf '0x%x' "$panel")|$(top_level "$bubble")"))"
bubble_seen || fail "the bubble up before the panel came in is not seen whole over the panel"
screenshot "$artifacts/focus-notification-before-$wm.png"
echo "3. a bubble up before the panel came in stands above it; screenshot in $artifacts/focus-notification-before-$wm.png"
click_terminal
wait_for 2 panel_x_is $parked_x || fail "a click into the terminal did not slide the panel out"
dbus-send --session --print-reply --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
  org.freedesktop.Notifications.CloseNotification uint32:"$first_id" >/dev/null || fail "the bubble $first_id could not be closed"
wait_for 5 sh -c "! xdotool search --onlyvisible --classname xfce4-notifyd >/dev/null 2>&1" || fail "the bubble did not close"
click_tray_icon
wait_for 2 panel_x_is $in_x || fail "the panel did not slide in"
notify-send -t 0 '喝水提醒' '又该喝水了'
wait_for 5 bubble_window || fail "no notification bubble was shown while the panel is in"
bubble=$(bubble_window)
sleep 1
wait_for 2 above_panel "$bubble" || fail "a bubble shown while the panel is in is beneath it"
screenshot "$artifacts/focus-notification-while-in-$wm.png"
echo "3. a bubble shown while the panel is in stands above it; screenshot in $artifacts/focus-notification-while-in-$wm.png"
click_terminal
wait_for 2 panel_x_is $parked_x || fail "a click into the terminal did not slide the panel out"

# ---- 4. Alt+1 held by a desktop shortcut bound to --toggle ----
quit_from_tray_menu
wait_exit "$panel_pid" 5
holder_out=$(new_temp_dir)/holder
"$SHORTCUT_HOLDER" "$bin" --toggle >"$holder_out" 2>&1 &
pids+=($!)
wait_for 5 grep -q held "$holder_out" || fail "the stand-in shortcut could not take Alt+1 ($(cat "$holder_out"))"
start_parked_panel "$work" "beside a desktop shortcut"
panel=$(panel_window)
wait_for 5 grep -q '全局快捷键Alt+1已被其他程序占用' "$work/log.log" || fail "log.log does not say that another program holds Alt+1"
click_terminal
sleep 0.3
before=$(cat "$received")
xdotool key alt+1
in_with_keyboard "Alt+1 through the desktop's shortcut"
sleep 0.5
panel_x_is $in_x || fail "one Alt+1 through the desktop's shortcut toggled twice (the panel is out again)"
xdotool key alt+1
# The shortcut starts a second process (--toggle) that hands the request on: more than a slide's time.
wait_for 5 panel_x_is $parked_x || fail "a second Alt+1 through the desktop's shortcut did not slide the panel out"
sleep 0.5
panel_x_is $parked_x || fail "a second Alt+1 through the desktop's shortcut toggled twice"
[ "$(grep -c pressed "$holder_out")" = 2 ] || fail "the desktop's shortcut saw $(grep -c pressed "$holder_out") presses, not 2"
terminal_holds "$before" "Alt+1 through the desktop's shortcut"
echo "4. Alt+1 held by the desktop's shortcut: one press, one toggle; log.log says so"
