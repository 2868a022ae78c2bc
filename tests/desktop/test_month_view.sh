#!/usr/bin/env bash
# The month calendar as a person opens it, under icewm on a 1366 x 768 screen, with real clicks and keys
# through XTEST, checked by what a screen reader reads (AT-SPI) and by the pixels on screen:
# 1. Alt+1, then a click on the date block: the month view comes up in front, beside where the panel
#    stands, whole on the screen; its days are read with their lunar lines (today's with 今天).
# 2. Page_Down turns to the next month: the days read change. Esc closes the view.
# 3. The tray menu's 月历 (the third entry) opens it too.
# 4. At 192 dpi (Xft.dpi, on a screen of twice the pixels) the view is whole on screen as well.
# Screenshots at 96 and 192 dpi go to the artifacts folder.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_ARTIFACTS (set by ctest).
source "$(dirname "$0")/lib.sh"
artifacts=$VANTOR_ARTIFACTS
title='Vantor的桌面工具 - 月历'
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Nothing is fetched: the holiday list comes from the built-in table.
point_every_service_at http://127.0.0.1:9
mkdir -p "$artifacts"

closed() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# close_with_escape WHEN: Esc closes the month view; then a person's pause before the next click. When a
# window of the program loses the keyboard and no other of its windows gets it, Qt's X11 platform marks
# the program inactive 100 ms later (its focus-in delay), and a tray menu opened in between closes with
# that: seen in about one run of six, X events logged (the menu mapped, took the keyboard and was
# unmapped at once), with the click 50 ms or less after the Esc.
close_with_escape() {
  xdotool key Escape
  wait_for 3 closed "$title" || fail "Esc did not close the month view$1"
  sleep 0.5
}
# The days a reader names: "2026年12月15日" for today, the 15th of this month and of the next (a 15th is
# never among the days of a neighbouring month that a page shows).
today_name=$(date +%Y年%-m月%-d日)
this_15th=$(date +%Y年%-m月)15日
next_15th=$(date -d "$(date +%Y-%m-15) +1 month" +%Y年%-m月)15日

# whole_on_screen ID: the window and its frame lie whole in the work area (the screen above the taskbar).
whole_on_screen() {
  local x y w h ax ay aw ah
  read -r x y w h <<<"$(window_geometry "$1")"
  read -r ax ay aw ah <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)"
  [ "$x" -ge "$ax" ] && [ "$y" -ge "$ay" ] && [ $((x + w)) -le $((ax + aw)) ] && [ $((y + h)) -le $((ay + ah)) ] ||
    fail "the month view ($w x $h at $x,$y) sticks out of the work area ($aw x $ah at $ax,$ay)"
}

# drawn SHOT: the view is drawn (many colours, its Sunday column in the weekend's red) and nothing of it
# is cut: the lines under the grid reach the bottom strip, and below them and right of the grid is the
# window's own margin, bare background. A blank view fails, and so does one whose window is too small
# for what it holds.
drawn() {
  local shot=$1 w h colours red bottom margin right
  read -r w h <<<"$(identify -format '%w %h' "$shot")"
  colours=$(convert "$shot" -format '%k' info:)
  [ "$colours" -gt 40 ] || fail "the month view shows only $colours colours: $shot"
  red=$(convert "$shot" -crop "$((w / 7))x$((h / 2))+$((w - w / 7))+$((h / 5))" +repage \
    -fx 'r > 0.6 && g < 0.35 && b < 0.35 ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:)
  [ "$red" -gt 20 ] || fail "no red Sunday in the month view's right column ($red pixels): $shot"
  bottom=$(convert "$shot" -crop "${w}x$((h / 12))+0+$((h - h / 12 - 4))" +repage -format '%k' info:)
  [ "$bottom" -gt 3 ] || fail "no text at the bottom of the month view ($bottom colours): $shot"
  margin=$(convert "$shot" -crop "${w}x3+0+$((h - 3))" +repage -format '%k' info:)
  right=$(convert "$shot" -crop "3x${h}+$((w - 3))+0" +repage -format '%k' info:)
  [ "$margin" = 1 ] && [ "$right" = 1 ] ||
    fail "the month view is cut at its edge ($margin colours in its bottom margin, $right in its right one): $shot"
}

# shoot NAME ID: the window as on screen (without the window manager's frame).
shoot() {
  import -window root -crop "$(window_geometry "$2" | awk '{print $3 "x" $4 "+" $1 "+" $2}')" "$artifacts/$1"
  mogrify +repage "$artifacts/$1" # the picture's own origin, not the screen's
}

# open_by_date_block WIDTH HEIGHT DPI: a new screen with the desktop at DPI, the panel started, in by
# Alt+1, and a click on its date block; the month view must come up in front. Sets work, in_x and view.
open_by_date_block() {
  local width=$1 height=$2 dpi=$3
  local scale=$((dpi / 96))
  start_desktop "$width" "$height" icewm tray "$dpi"
  # Start-up slides the panel out by itself: Alt+1 comes once it stands still outside, as a person sees it.
  start_parked_panel "" "$dpi dpi"
  in_x=$((width - 400 * scale))
  xdotool key alt+1
  wait_for 3 panel_x_is $in_x || fail "Alt+1 did not slide the panel in at $dpi dpi (x = $(panel_x))"
  # The date block stands at 30,24 (161 x 51) in the panel.
  xdotool mousemove $((in_x + 110 * scale)) $((50 * scale)) click 1
  wait_for 10 window_named "$title" ||
    fail "a click on the date block opened no month view at $dpi dpi (panel at x = $(panel_x))"
  view=$(window_named "$title")
  wait_for 3 is_under_pointer_at_centre "$view" || fail "the month view is not in front at $dpi dpi"
}

# ---- 1 to 3 at 96 dpi, 1366 x 768 ----
open_by_date_block 1366 768 96
wait_for 3 has_focus "$view" || fail "the month view does not have the keyboard"
must_read "$title" $'^push button\t'"$today_name"' [^ ]+ .*今天'
must_read "$title" $'^label\t'"$today_name"' 星期'
echo "a click on the date block: the month view is in front and its days are read"

whole_on_screen "$view"
read -r vx _ vw _ <<<"$(window_geometry "$view")"
[ $((vx + vw)) -le $in_x ] || fail "the month view ($vx + $vw) covers where the panel stands ($in_x)"
sleep 0.3
shoot month-view-96-dpi.png "$view"
drawn "$artifacts/month-view-96-dpi.png"
echo "the month view stands left of the panel, whole on a 1366 x 768 screen: $artifacts/month-view-96-dpi.png"

must_read "$title" $'^push button\t'"$this_15th "
xdotool key Page_Down
must_read "$title" $'^push button\t'"$next_15th "
read_aloud "$title"
! grep -q "$this_15th" "$said" || fail "after Page_Down this month's days are still read"
echo "Page_Down: the next month's days are read"

close_with_escape
echo "Esc closed the month view"

click_tray_icon 3
wait_for 3 menu_open || fail "the tray menu did not open"
for _ in 1 2 3; do
  xdotool key Down
  sleep 0.1
done
xdotool key Return
wait_for 10 window_named "$title" || fail "the tray menu's third entry (月历) opened no month view"
must_read "$title" $'^push button\t'"$today_name"
close_with_escape
echo "the tray menu's 月历 opens the month view"
quit_from_tray_menu
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code'"
stop_wm

# ---- 4 at 192 dpi: the same screen in twice the pixels ----
open_by_date_block 2732 1536 192
must_read "$title" $'^push button\t'"$today_name"
whole_on_screen "$view"
sleep 0.3
shoot month-view-192-dpi.png "$view"
drawn "$artifacts/month-view-192-dpi.png"
read -r _ _ vw vh <<<"$(window_geometry "$view")"
echo "at 192 dpi the month view is whole on screen ($vw x $vh): $artifacts/month-view-192-dpi.png"
close_with_escape " at 192 dpi"
quit_from_tray_menu
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code' at 192 dpi"
