#!/usr/bin/env bash
# The panel in a Wayland session: headless sway with XWayland, real input (keys through wtype, the
# pointer through sway's seat), what is on screen read with grim, a Wayland program's window beside it.
#
# 1. sway's "bindsym Mod1+1 exec vantor-desktop-tool --toggle" slides the panel in and, again, out.
# 2. A click into another Wayland window slides the panel out (sway reports the focus change on its
#    IPC socket); a click into the window that has the keyboard leaves it in (nothing reports it), and
#    the keys go to that window; a click on the panel works and keeps it in.
# 3. waybar, started after the panel with its tray at the right end of a top bar (as Debian's default
#    has it), shows its tray icon; a click on it slides the panel in below the bar (sway's workspace
#    leaves the bar's room free, which XWayland's work area does not know), so that another click on
#    the icon takes it out; waybar started again shows it again.
# 4. A Reading text's box comes up in front of the Wayland window, and the panel slides out of its way.
# The log says once which way the hotkey works (no desktop shortcut interface here). Without a running
# panel, --hide says so and ends with 0, and the binding starts one that comes in.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_ARTIFACTS, FIXTURE_SERVER, TYPING_TARGET, POINTER_HOLDER
# (set by ctest).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"
src=$VANTOR_SOURCE
width=1280 height=800

start_fixture_server "$FIXTURE_SERVER"
# The session's user runs its own copy of the programs, whatever the build folder's permissions.
bindir=$(session_dir)
cp "$VANTOR_PANEL" "$(dirname "$VANTOR_PANEL")/vantor-fetch" "$TYPING_TARGET" "$bindir/"
[ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$bindir"
bin=$bindir/vantor-desktop-tool
start_sway $width $height "bindsym Mod1+1 exec $bin --toggle"

# The Wayland window: one dark line edit filling the output.
cat >"$session_home/dark.qss" <<'QSS'
QLineEdit { background: #102030; color: white; }
QSS
typed=$session_home/typed.txt
start_as_user /dev/null QT_QPA_PLATFORM=wayland "$bindir/typing_target" "$typed" -stylesheet "$session_home/dark.qss"
target_shown() { as_user swaymsg -t get_tree | grep '"app_id": "typing_target"' >/dev/null; }
wait_for 10 target_shown || fail "the Wayland window did not appear"

work=$(session_dir)
cp -r "$src/resources/img" "$work/"
[ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$work"
services=()
for v in $(env | grep -o '^VANTOR_[A-Z_]*_BASE=[^ ]*'); do services+=("$v"); done
start_as_user "$work/stdout.txt" "${services[@]}" sh -c "cd '$work' && exec '$bin'"
panel_pid=$started_pid
wait_for 30 panel_window || fail "the panel window did not appear"
parked_x=$width
wait_for 5 panel_x_is $parked_x || fail "the panel is not parked (geometry: $(panel_geometry))"
read -r _ _ panel_w _ <<<"$(panel_geometry)"
in_x=$((width - panel_w)) in_y=0
# panel_in: the panel stands slid in, its right edge on the output's. XWayland says 338 mm for 1280
# pixels, so Qt scales the panel by 1.002 (401 pixels wide); the width read once while it was parked has
# been seen a pixel short of that. in_x and in_y follow where the panel stands once in.
panel_in() {
  local x y w
  read -r x y w _ <<<"$(panel_geometry)"
  [ "$x" -lt "$width" ] && [ $((x + w)) = "$width" ] && in_x=$x && in_y=$y && panel_w=$w
}

# output_sum X Y W H: a checksum of what the output shows there.
output_sum() { as_user grim -g "$1,$2 ${3}x$4" -t ppm - | md5sum | cut -d' ' -f1; }
output_changes_from() {
  local sum=$1
  shift
  [ "$(output_sum "$@")" != "$sum" ]
}
output_is() {
  local sum=$1
  shift
  [ "$(output_sum "$@")" = "$sum" ]
}
# mean_brightness X Y W H: 0 (black) to 1 (white), of what the output shows there.
mean_brightness() { as_user grim -g "$1,$2 ${3}x$4" -t ppm - | convert ppm:- -colorspace gray -format '%[fx:mean]' info:; }
presses=0
toggle_key() {
  presses=$((presses + 1))
  as_user wtype -M alt -k 1 -m alt
}
# toggle_state: for a failure's message, how many presses of the binding were typed, how many starts it
# made handed their request over, and the panel's last log lines.
toggle_state() {
  echo "presses: $presses; hand-overs logged: $(grep -rh '已请它滑入或滑出面板' "$session_home" 2>/dev/null | wc -l);" \
    "panel log: $(tail -n 3 "$work/log.log" 2>/dev/null | tr '\n' '|')"
}
click_panel_at() { wayland_click $((in_x + $1)) $((in_y + $2)); }
click_target() { wayland_click 300 400; }

# Each press of the binding starts a program that hands the request over: on a busy machine the slide
# may begin a second or two after the press. The waits end as soon as the panel is there.
slide_limit=10

# ---- 1. The desktop's own shortcut ----
strip=($in_x 100 $panel_w 200)  # the clock card when the panel is in
parked_sum=$(output_sum "${strip[@]}")
toggle_key
wait_for $slide_limit panel_in || fail "sway's Alt+1 binding did not slide the panel in (geometry: $(panel_geometry), parked $panel_w wide; $(toggle_state))"
wait_for 2 output_changes_from "$parked_sum" "${strip[@]}" || fail "the slid-in panel is not on the output"
toggle_key
wait_for $slide_limit panel_x_is $parked_x || fail "sway's Alt+1 binding did not slide the panel out (x = $(panel_x); $(toggle_state))"
wait_for 2 output_is "$parked_sum" "${strip[@]}" ||
  fail "the output still shows the panel after it slid out"
# The starts by sway's binding work in the data folder of the session's user.
grep -rq '已请它滑入或滑出面板' "$session_home" || fail "no start by the binding logged that it handed --toggle over"
echo "1. sway's binding with --toggle slid the panel in to x = $in_x and out again, on the output too"

# ---- 2. Clicks ----
# sway never gives the keyboard to the panel, so the panel cannot lose it; sway reports on its IPC
# socket when another window gets the keyboard, and the panel slides out then. A click into the window
# that has the keyboard already changes nothing that sway reports: the panel stays in, and the keys
# typed next go to that window. A click on the panel works and keeps it in.
typed_right=$session_home/typed-right.txt
start_as_user /dev/null QT_QPA_PLATFORM=wayland "$bindir/typing_target" "$typed_right" -stylesheet "$session_home/dark.qss"
two_targets() { [ "$(as_user swaymsg -t get_tree | grep -c '"app_id": "typing_target"')" = 2 ]; }
wait_for 10 two_targets || fail "the second Wayland window did not appear"
click_target  # the left window, the right one took the keyboard as it came
grep -q 'Wayland会话: 点击其他窗口时收起面板' "$work/log.log" || fail "log.log does not say that sway reports focus changes"
toggle_key
wait_for $slide_limit panel_in || fail "the binding did not slide the panel in (geometry: $(panel_geometry); $(toggle_state))"
click_target
rm -f "$typed"
as_user wtype hello
wait_for 3 grep -qx hello "$typed" || fail "the keys typed after a click into the Wayland window did not arrive there (got '$(cat "$typed" 2>/dev/null)')"
panel_x_is $in_x || fail "a click into the window that had the keyboard moved the panel (x = $(panel_x))"
card=($((in_x + 18)) $((in_y + 495)) 364 200)
card_sum=$(output_sum "${card[@]}")
click_panel_at 247 460  # Looking
wait_for 3 output_changes_from "$card_sum" "${card[@]}" || fail "the Looking button showed no card"
sleep 0.5  # a moment for a slide that should not start
panel_x_is $in_x || fail "a click on the panel slid it out (x = $(panel_x))"
# The right window, left of the panel: it gets the keyboard, and the panel goes.
wayland_click 760 400
wait_for $slide_limit panel_x_is $parked_x || fail "a click into another Wayland window did not slide the panel out (x = $(panel_x); $(toggle_state))"
as_user wtype world
wait_for 3 grep -qx world "$typed_right" || fail "the keys typed after the click did not arrive in the window clicked (got '$(cat "$typed_right" 2>/dev/null)')"
click_target  # back to the full-width checks below with the left window's keyboard
echo "2. a click into another Wayland window slid the panel out and the keys went there; a click into the window with the keyboard left it in; a click on the panel worked"

# ---- 3. A tray host that comes after the panel ----
grep -q '系统托盘不可用' "$work/log.log" || fail "log.log does not say that there is no tray yet"
cat >"$session_home/waybar.json" <<'JSON'
{ "layer": "top", "position": "top", "height": 30, "modules-left": [], "modules-right": ["tray"],
  "tray": { "icon-size": 20, "spacing": 4 } }
JSON
cat >"$session_home/waybar.css" <<'CSS'
* { border: none; font-size: 12px; } window#waybar { background: #000000; }
CSS
start_as_user "$session_home/waybar.log" waybar -c "$session_home/waybar.json" -s "$session_home/waybar.css"
waybar_pid=$started_pid
# icon_box: "X Y W H" of what is drawn on the bar's black right end (the icon), or nothing.
icon_box() {
  as_user grim -g "$((width - 300)),0 300x30" -t ppm - | convert ppm:- -fuzz 10% -fill black -opaque black -trim \
    -format '%X %Y %w %h' info: 2>/dev/null | tr -d '+' |
    awk -v left=$((width - 300)) '$3 > 4 && $3 < 60 && $4 > 4 {print left + $1, $2, $3, $4}'
}
icon_shown() { [ -n "$(icon_box)" ]; }
wait_for 15 icon_shown ||
  fail "waybar started after the panel shows no tray icon ($(tail -n 3 "$session_home/waybar.log"))"
read -r ix iy iw ih <<<"$(icon_box)"
wait_for 3 grep -q '系统托盘已出现' "$work/log.log" || fail "log.log does not say that the tray came"
[ "$ix" -ge $((width - panel_w)) ] || fail "the tray icon at $ix is not where the slid-in panel stands"
wayland_click $((ix + iw / 2)) $((iy + ih / 2))
wait_for $slide_limit panel_in || fail "a click on the tray icon did not slide the panel in (x = $(panel_x))"
below_bar() { read -r _ y _ h <<<"$(panel_geometry)"; [ "$y" = 30 ] && [ $((y + h)) = "$height" ]; }
wait_for 3 below_bar || fail "the slid-in panel does not stand below the bar, down to the output's foot ($(panel_geometry))"
sleep 0.3  # the slide's last frame drawn
screenshot_output "$VANTOR_ARTIFACTS/wayland-session.png"
wayland_click $((ix + iw / 2)) $((iy + ih / 2))
wait_for $slide_limit panel_x_is $parked_x || fail "a second click on the tray icon did not slide the panel out (x = $(panel_x))"
# A tray host that ends and comes back shows the icon again.
kill "$waybar_pid"
wait_exit "$waybar_pid" 10
start_as_user "$session_home/waybar.log" waybar -c "$session_home/waybar.json" -s "$session_home/waybar.css"
wait_for 15 icon_shown || fail "waybar started again shows no tray icon"
echo "3. waybar after the panel: its icon at $ix,$iy (${iw}x$ih); a click slid the panel in below the bar, another on the icon out, and it came back with waybar started again (screenshot: $VANTOR_ARTIFACTS/wayland-session.png)"

# ---- 4. A box from the panel comes up in front ----
toggle_key
wait_for $slide_limit panel_in || fail "the binding did not slide the panel in (geometry: $(panel_geometry); $(toggle_state))"
card=($((in_x + 18)) $((in_y + 495)) 364 200)
card_sum=$(output_sum "${card[@]}")
click_panel_at 342 460  # Reading
wait_for 3 output_changes_from "$card_sum" "${card[@]}" || fail "the Reading button showed no card"
click_panel_at 278 535  # 生活小窍门
wait_for 10 window_named 生活小窍门 || fail "the Reading text's box was not shown"
box=$(window_named 生活小窍门)
wait_for $slide_limit panel_x_is $parked_x || fail "the panel stayed in while the box was shown (x = $(panel_x))"
read -r bx by bw bh <<<"$(window_geometry "$box")"
# The box is light; the Wayland window behind it is dark.
brightness=$(mean_brightness "$bx" "$by" "$bw" "$bh")
awk -v b="$brightness" 'BEGIN { exit !(b > 0.6) }' ||
  fail "the box at $bx,$by (${bw}x$bh) is not in front: the output there has mean brightness $brightness"
as_user wtype -k Return
box_closed() { ! xwininfo -id "$box" 2>/dev/null | grep IsViewable >/dev/null; }
wait_for 3 box_closed ||
  fail "Return did not close the box"
echo "4. the Reading box came up in front (brightness $brightness), the panel slid out; Return closed it"

[ "$(grep -c 'Wayland会话: 桌面没有提供全局快捷键' "$work/log.log")" = 1 ] ||
  fail "log.log does not say once which way the hotkey works"
grep -c '系统托盘不可用' "$work/log.log" | grep -qx 1 || fail "log.log says more than once that there is no tray"
echo "the log says once that the desktop offers no shortcut interface, and once that the tray came late"

# ---- Without a running panel ----
kill "$panel_pid"
wait_exit "$panel_pid" 10
[ "$exit_code" != timeout ] || fail "the panel did not end on SIGTERM"
hide_out=$(as_user "$bin" --hide) || fail "--hide without a running panel ended with an error"
echo "$hide_out" | grep '没有在运行' >/dev/null || fail "--hide without a running panel did not say so (said '$hide_out')"
toggle_key
wait_for 30 panel_window || fail "the binding started no panel"
wait_for 10 panel_in || fail "the panel that the binding started did not come in (x = $(panel_x))"
echo "without a running panel: --hide says so and ends with 0; the binding starts a panel that comes in"
