#!/usr/bin/env bash
# A Reading text of 2 MB, clicked as a person clicks, under icewm with its taskbar: the box appears
# within the click budget (10 s), stands inside the work area (frame included), shows the start of
# the text and the note of what was left out, and its 确定 button is on screen: a click on it closes
# the box. The panel stays responsive: Alt+1 slides it in again afterwards.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, FIXTURE_SERVER, SELECTION_OWNER (set by ctest).
source "$(dirname "$0")/lib.sh"
title=早安心语

start_fixture_server "$FIXTURE_SERVER"
start_desktop 1280 800 icewm
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_parked_panel
in_x=880
click_panel_at() { xdotool mousemove $(($(panel_x) + $1)) "$2" click 1; }

# The work area as the window manager gives it: X Y WIDTH HEIGHT.
read -r area_x area_y area_w area_h <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)"
[ -n "$area_h" ] || fail "the window manager sets no work area"

xdotool key alt+1
wait_for 5 panel_x_is $in_x || fail "Alt+1 did not slide the panel in"
click_panel_at 342 460 # Reading
sleep 0.5
started=$(date +%s%N)
click_panel_at 118 655 # 早安心语: 2 MB
wait_for 12 window_named "$title" || fail "the box of the 2 MB text did not open"
ms=$((($(date +%s%N) - started) / 1000000))
[ "$ms" -le 10000 ] || fail "the box took $ms ms to open"
box=$(window_named "$title")
sleep 0.5
screenshot "${VANTOR_ARTIFACTS:-$work}/long-text-box.png"

# The box with its frame: the window manager's frame is the box's parent below the root.
frame=$box
while :; do
  parent=$(($(xwininfo -id "$frame" -tree | awk '/Parent window id/{print $4}')))
  [ "$parent" != "$(($(xwininfo -root | awk '/Window id/{print $4}')))" ] || break
  frame=$parent
done
read -r x y w h <<<"$(window_geometry "$frame")"
echo "work area ${area_w}x${area_h}+${area_x}+${area_y}; the box with its frame ${w}x${h}+${x}+${y}; opened in $ms ms"
[ "$x" -ge "$area_x" ] && [ "$y" -ge "$area_y" ] && [ $((x + w)) -le $((area_x + area_w)) ] &&
  [ $((y + h)) -le $((area_y + area_h)) ] || fail "the box (${w}x${h}+${x}+${y}) is not inside the work area"

reader="$(dirname "$0")/screen_reader.py"
said=$(new_temp_dir)/said.txt
wait_for 10 sh -c "/usr/bin/python3 '$reader' '$title' >'$said' 2>/dev/null && grep -q '早上好，愿你今天也元气满满' '$said' && grep -q '此处只显示前4000个' '$said'" ||
  fail "the box does not show the text's start and the note: $(head -c 300 "$said")"
grep -q $'^push button\t确定' "$said" || fail "the box has no 确定 button: $(grep 'push button' "$said")"

# Its button, at the box's lower right, closes it with a click.
read -r x y w h <<<"$(window_geometry "$box")"
xdotool mousemove $((x + w - 60)) $((y + h - 26)) click 1
wait_for 5 sh -c "! xdotool search --onlyvisible --name '^$title\$' >/dev/null 2>&1" ||
  fail "a click at the box's lower right did not close it"
xdotool key alt+1
wait_for 5 panel_x_is $in_x || fail "after the box, Alt+1 did not slide the panel in"
echo "the 2 MB text: its box opened in $ms ms inside the work area, and its button closed it"
