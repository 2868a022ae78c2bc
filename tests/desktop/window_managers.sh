#!/usr/bin/env bash
# The panel as a person uses it, under one window manager (icewm with its own tray; openbox or xfwm4
# with its compositor, each with trayer as the tray host), driven only by pointer moves, clicks and
# keys through XTEST, and checked by what is on screen.
#
# 1. The tray icon is drawn, also without img/icon/icon.ico, and also when the tray host turns up 3 s
#    after the panel; its click brings the panel in, down to the bottom of the work area that the
#    late taskbar or tray left.
# 2. A tray click slides the panel in within 500 ms; a click into another program's window slides it
#    out, and the keys typed next arrive in that window.
# 3. A second tray click slides the panel out again.
# 4. A reading text's box, 5. the picture viewer and an error box come up in front of everything,
#    under the pointer at their centre, while the panel slides out; Return or Escape closes them.
# 6. Alt+1 brings the panel in with the keyboard, and none of it reaches the window in front; a click
#    elsewhere slides it out; the same after a click on the panel.
# 7. A press and drag on the panel's top strip leaves it where it is.
# 8. Without a tray host the panel starts, says so in log.log, and Alt+1 still brings it in.
# Also: parked geometry at work-area height, ＋ stores a cup and the ring shows it, a right click on
# the icon never moves the panel, 退出 ends the process with code 0.
#
# Usage: window_managers.sh WINDOW_MANAGER   (icewm, openbox or xfwm4)
# Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_ARTIFACTS, FIXTURE_SERVER, TYPING_TARGET,
# SELECTION_OWNER (set by ctest).
source "$(dirname "$0")/lib.sh"
wm=$1
bin=$VANTOR_PANEL src=$VANTOR_SOURCE artifacts=$VANTOR_ARTIFACTS

start_fixture_server "$FIXTURE_SERVER"
start_display 1920 1080
parked_x=1920
in_x=1520

# Panel-relative points of the layout (the panel stands at y = 0).
click_panel_at() { xdotool mousemove $(($(panel_x) + $1)) "$2" click 1; }
reading_button=(342 460)
looking_button=(247 460)
reading_life=(278 535)    # 生活小窍门, on the Reading card
reading_rainbow=(278 595) # 彩虹屁
looking_fish=(118 535)    # 摸鱼人日历, on the Looking card
plus_button=(33 415)
bare_panel=(100 290)      # on the drinking card: the panel itself, no button

bring_in_with_hotkey() {
  xdotool key alt+1
  wait_for 2 panel_x_is $in_x || fail "Alt+1 did not slide the panel in (x = $(panel_x))"
}

quit_panel() {
  quit_from_tray_menu
  wait_exit "$panel_pid" 5
  [ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code'"
}

# ---- 1 and 8: the tray host comes 3 s after the panel, and there is no icon file ----
work=$(new_temp_dir)
if [ "$wm" = icewm ]; then
  start_panel "$bin" "$src" "$work" noicon  # icewm's tray is part of icewm: the whole desktop comes late
  sleep 3
  start_wm icewm tray
else
  start_wm "$wm" notray
  start_panel "$bin" "$src" "$work" noicon
  sleep 3
  start_tray
fi
wait_for 10 tray_icon_docked || fail "the icon did not dock in a tray host that came after the panel"
wait_for 5 tray_icon_drawn || fail "without img/icon/icon.ico the tray icon is not drawn (a flat square)"
echo "late tray host, no icon file: the built-in icon is drawn"
wait_for 3 panel_x_is $parked_x || fail "the panel is not parked (x = $(panel_x))"
click_tray_icon
wait_for 2 panel_x_is $in_x || fail "a click on the late icon did not slide the panel in"
late_work_height=$(xprop -root _NET_WORKAREA | sed 's/.*= //' | cut -d, -f4 | tr -d ' ')
[ "$late_work_height" -lt 1080 ] || fail "the late tray host reserved no strip (work area height $late_work_height)"
[ "$(panel_geometry | cut -d' ' -f4)" = "$late_work_height" ] ||
  fail "after the slide-in the panel is $(panel_geometry | cut -d' ' -f4) high, the work area $late_work_height"
xdotool key alt+1
wait_for 2 panel_x_is $parked_x || fail "Alt+1 did not slide the panel out"
quit_panel
echo "its click brings the panel in, down to the late work area's bottom ($late_work_height); 退出 ends it"

# ---- The main run ----
typed=$(new_temp_dir)/typed.txt
start_parked_panel
wait_for 5 tray_icon_drawn || fail "the tray icon is not drawn"
work_height=$(xprop -root _NET_WORKAREA | sed 's/.*= //' | cut -d, -f4 | tr -d ' ')
read -r x y w h <<<"$(panel_geometry)"
[ "$y $w $h" = "0 400 $work_height" ] || fail "parked geometry $x $y $w $h, expected $parked_x 0 400 $work_height"
echo "1. icon drawn; parked at $x,$y size ${w}x$h"

"$TYPING_TARGET" "$typed" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 window_named typing-target || fail "the typing target did not appear"
target=$(window_named typing-target)
read -r tx ty tw th <<<"$(window_geometry "$target")"
click_target() { xdotool mousemove $((tx + tw / 2)) $((ty + th / 2)) click 1; }
click_target
wait_for 3 has_focus "$target" || fail "a click into the typing target did not give it the keyboard"

# 2. Tray click in; a click into the other program out, and its keyboard is back.
rm -f "$typed"
start=$(date +%s%N)
click_tray_icon
wait_for 2 panel_x_is $in_x || fail "a tray click did not slide the panel in (x = $(panel_x))"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
[ "$elapsed_ms" -le 500 ] || fail "the slide in took $elapsed_ms ms"
click_target
wait_for 2 panel_x_is $parked_x || fail "a click into another window did not slide the panel out (x = $(panel_x))"
xdotool type --delay 20 hello
wait_for 3 grep -qx hello "$typed" || fail "the keys typed after the click did not arrive there (got '$(cat "$typed" 2>/dev/null)')"
echo "2. in after $elapsed_ms ms; a click elsewhere slid it out and the keys went there"

# 3. A second tray click slides it out.
click_tray_icon
wait_for 2 panel_x_is $in_x || fail "a tray click did not slide the panel in"
wait_for 2 has_focus "$(panel_window)" || fail "a tray click did not give the panel the keyboard"
click_tray_icon
wait_for 2 panel_x_is $parked_x || fail "a second tray click did not slide the panel out (x = $(panel_x))"
echo "3. a second tray click slid it out"

# A right click on the icon of the active panel opens the menu (several times over: it once failed at
# random) and slides the panel out; once the menu is closed, the keys go where they went before.
for attempt in 1 2 3; do
  click_tray_icon
  wait_for 2 panel_x_is $in_x || fail "a tray click did not slide the panel in"
  wait_for 2 has_focus "$(panel_window)" || fail "a tray click did not give the panel the keyboard"
  click_tray_icon 3
  wait_for 3 menu_open || fail "a right click on the icon of the active panel opened no menu (attempt $attempt)"
  wait_for 2 panel_x_is $parked_x || fail "the panel stayed in while the tray menu was open"
  xdotool key Escape
  wait_for 2 menu_closed || fail "Escape did not close the tray menu"
  sleep 0.3  # a person's pause: a click on the heels of a closing menu is taken as part of closing it
done
wait_for 3 has_focus "$target" || fail "after the tray menu the keyboard did not go back to the window active before"
xdotool type --delay 20 menu
wait_for 3 grep -q 'menu$' "$typed" || fail "after the tray menu the keys did not reach the window active before (got '$(cat "$typed" 2>/dev/null)')"
echo "3. a right click on the icon opened the menu each time; the keys went back where they were"

# 4 and 5: windows opened from the slid-in panel come up in front, under the pointer.
# opened_in_front TITLE CLOSING_KEY: the window is shown, on top at its centre, the panel goes out,
# and the key closes the window.
opened_in_front() {
  local title=$1 key=$2 id
  wait_for 10 window_named "$title" || fail "no window '$title' was shown"
  id=$(window_named "$title")
  wait_for 2 panel_x_is $parked_x || fail "the panel stayed in while '$title' was shown (x = $(panel_x))"
  is_under_pointer_at_centre "$id" || fail "'$title' is not the window under the pointer at its centre"
  xdotool key "$key"
  wait_for 3 sh -c "! xwininfo -id $id 2>/dev/null | grep -q IsViewable" || fail "$key did not close '$title'"
}
# open_card BUTTON: a card button, and the card area drawn anew.
open_card() {
  local area=($((in_x + 18)) 495 364 520) sum
  sum=$(region_sum "${area[@]}")
  click_panel_at "$@"
  wait_for 3 changes_from "$sum" "${area[@]}" || fail "the card button at $* showed no card"
}
bring_in_with_hotkey
open_card "${reading_button[@]}"
click_panel_at "${reading_life[@]}"
opened_in_front 生活小窍门 Return
echo "4. the reading text's box came up in front; Return closed it"

bring_in_with_hotkey
open_card "${looking_button[@]}"
click_panel_at "${looking_fish[@]}"
opened_in_front 摸鱼人日历 Escape
wait_for 3 sh -c "[ ! -e '$work/collection.jpg' ]" || fail "collection.jpg was left behind"
echo "5. the picture viewer came up in front; Escape closed it"

bring_in_with_hotkey
open_card "${reading_button[@]}"
click_panel_at "${reading_rainbow[@]}"
opened_in_front 错误信息 Return
echo "5. the error box came up in front; Return closed it"

# 6. Alt+1 gives the panel the keyboard, and the key is the panel's alone: the typing target that had
# the keyboard receives nothing of it. A click elsewhere slides it out; so after a click on it.
click_target
wait_for 3 has_focus "$target" || fail "a click into the typing target did not give it the keyboard"
before_hotkey=$(cat "$typed" 2>/dev/null || true)
bring_in_with_hotkey
wait_for 2 has_focus "$(panel_window)" || fail "Alt+1 did not give the panel the keyboard"
[ "$(cat "$typed" 2>/dev/null || true)" = "$before_hotkey" ] ||
  fail "Alt+1 reached the typing target ('$before_hotkey' became '$(cat "$typed")')"
grep -q '全局快捷键Alt+1: 已向X服务器注册' "$work/log.log" || fail "log.log does not say how Alt+1 is taken"
click_target
wait_for 2 panel_x_is $parked_x || fail "after Alt+1 a click into another window did not slide the panel out"
wait_for 3 has_focus "$target" || fail "after Alt+1 and a click into the typing target it has not the keyboard"
bring_in_with_hotkey
click_panel_at "${bare_panel[@]}"
wait_for 2 has_focus "$(panel_window)" || fail "a click on the panel did not give it the keyboard"
click_target
wait_for 2 panel_x_is $parked_x || fail "after a click on the panel, a click elsewhere did not slide it out"
echo "6. Alt+1: in with the keyboard, nothing of it in the typing target; a click elsewhere: out (also after a click on it)"

# 7. The top strip does not drag the panel.
bring_in_with_hotkey
xdotool mousemove $((in_x + 200)) 4 mousedown 1
xdotool mousemove $((in_x + 100)) 150 mousemove 900 400
xdotool mouseup 1
# A moment for a move that should not happen.
sleep 0.3
read -r x y w h <<<"$(panel_geometry)"
[ "$x $y" = "$in_x 0" ] || fail "a drag on the top strip moved the panel to $x,$y"
echo "7. a drag on the top strip left it at $x,$y"

# ＋ counts a cup: the record is stored at once and the ring's progress arc appears (1 of 8 cups:
# an eighth of the ring clockwise from twelve o'clock; this point of the ring lies on it).
ring_pixel() { import -window root -crop 1x1+$((in_x + 125))+298 -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | sed -n 1p; }
arc_drawn() { [ "$(ring_pixel)" != "$before" ]; }
click_panel_at "${reading_button[@]}"
before=$(ring_pixel)
click_panel_at "${plus_button[@]}"
wait_for 2 arc_drawn || fail "the ring did not change after ＋ (pixel $(ring_pixel))"
today=$(date +%Y-%m-%d)
[ "$(cat "$work/config/drinking_config.json")" = "[{\"date\": \"$today\", \"count\": 1}]" ] ||
  fail "＋ stored $(cat "$work/config/drinking_config.json")"
screenshot "$artifacts/panel-$wm.png"
echo "＋ stored one cup and the ring shows it; screenshot in $artifacts/panel-$wm.png"
xdotool key alt+1
wait_for 2 panel_x_is $parked_x || fail "Alt+1 did not slide the panel out"

# A right click on the tray icon never moves the panel.
click_tray_icon 3
wait_for 3 menu_open || fail "a right click did not open the tray menu"
xdotool key Escape
wait_for 2 menu_closed || fail "Escape did not close the tray menu"
panel_x_is $parked_x || fail "a right click moved the panel"
# A person's pause before the next menu: a click right on the heels of a closing menu is taken by Qt
# as part of closing it.
sleep 0.3

quit_panel
grep -q 'Vantor的桌面工具V2.1.1启动中...' "$work/log.log" || fail "log.log lacks the start-up line"
grep -q 'Vantor的桌面工具V2.1.1启动完成' "$work/log.log" || fail "log.log lacks the start-up-done line"
grep -q '系统托盘不可用' "$work/log.log" && fail "log.log says the tray is missing although it was there"
echo "退出 ended the panel with code 0"

# ---- 8: no tray host at all ----
if [ "$wm" = icewm ]; then
  stop_wm
  start_wm icewm notray
else
  stop_tray
fi
tray_host_running && fail "a tray host is still running"
start_parked_panel "" "without a tray"
wait_for 3 grep -q '系统托盘不可用' "$work/log.log" || fail "log.log does not say that the tray is missing"
[ "$(grep -c '系统托盘不可用' "$work/log.log")" = 1 ] || fail "log.log says more than once that the tray is missing"
bring_in_with_hotkey
xdotool key alt+1
wait_for 2 panel_x_is $parked_x || fail "Alt+1 did not slide the panel out"
echo "8. without a tray host: log.log says so once, and Alt+1 works"
