#!/usr/bin/env bash
# The panel on the desktops people have, driven only by keys, clicks and the wheel through XTEST and
# checked on screen (positions from the X server, texts and places from the screen reader, colours
# from screenshots).
#
# 1. Screen sizes and scales (icewm, its taskbar at the bottom): 1366 x 768, 1920 x 1080 at 96, 144 and
#    192 dpi, 2560 x 1440 at 144 dpi, 3840 x 2160 at 192 dpi. Parked, nothing of the panel is on the
#    screen; slid in, its right edge is the screen's and its bottom the work area's, to the pixel. Every
#    card button is found by the screen reader and clicked, scrolled to with the wheel where the work
#    area is short; so are the deepest Reading button and ＋. At 1920 x 1080 and 192 dpi every button
#    of the panel is, and 服务设置's 确定 is taken by Enter from a window that fits the work area.
# 2. A dark desktop (qt5ct's "darker" palette) under xfwm4 with its compositor, and a stand-in desktop
#    portal on the run's bus that says "dark" and later "light": the panel's clock, date block and
#    holiday list, and a box, read at 4.5 : 1 or more in both looks, and the switch happens while the
#    panel runs. Windows do not show through each other: 喝水设置 over 选择城市 looks as it does alone.
# 3. Screens that change: the resolution set smaller and larger while the panel is parked and while it
#    is in, and a monitor set up with xrandr --setmonitor made the primary and taken away again: within
#    a second the panel is where it belongs, nothing of it on screen while parked; a new Xft.dpi is told.
#    Under icewm, which leaves the work area alone, such a monitor set up and taken away while the
#    panel is parked (nothing announces either): each next slide-in comes to the right edge.
#    A monitor chosen in config/display_setting.json ("显示在") is followed by name: back to the primary
#    while it is gone.
# 4. A tray that reserves no room (trayer at the top right under openbox): the slid-in panel leaves the
#    icon's strip free, and a click on the icon takes it out.
# Screenshots of each size and look go to the artifacts folder.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_ARTIFACTS, FIXTURE_SERVER, SELECTION_OWNER,
# APPEARANCE_PORTAL (set by ctest).
source "$(dirname "$0")/lib.sh"
artifacts=$VANTOR_ARTIFACTS
here=$(dirname "$0")
contrast="/usr/bin/python3 $here/contrast.py"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The run's own folder for the one-panel lock: a panel that another run left on a display number this
# run's X server takes again must not be the one our start hands over to.
XDG_RUNTIME_DIR=$(new_temp_dir)
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR

start_fixture_server "$FIXTURE_SERVER"

# work_bottom: the bottom edge of the work area the window manager publishes.
work_bottom() { xprop -root _NET_WORKAREA | tr -d ',' | awk '{print $4 + $6}'; }
# within MS COMMAND...: the command succeeds within MS milliseconds (wait_for counts whole seconds).
within() {
  local end=$(($(date +%s%N) / 1000000 + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $(($(date +%s%N) / 1000000)) -lt "$end" ] || return 1
    sleep 0.02
  done
}
panel_right_is() { local x w; read -r x _ w _ <<<"$(panel_geometry)"; [ $((x + w)) = "$1" ]; }
panel_parked_beyond() { [ "$(panel_x)" -ge "$1" ]; }
stop_panel() {
  kill "$panel_pid" 2>/dev/null || true
  wait_exit "$panel_pid" 10
}
# A run's X server, window manager and panel end before the next one's start.
end_desktop() {
  stop_panel
  stop_wm
  for p in "${pids[@]}"; do [ "$p" = "$fixture_pid" ] || kill "$p" 2>/dev/null || true; done
  pids=("$fixture_pid")
}
fixture_pid=${pids[0]}

# Buttons as the screen reader finds them, in physical pixels (AT-SPI gives logical ones).
scale=1
button_rect() {
  /usr/bin/python3 "$screen_reader" --buttons "$PANEL_TITLE" | awk -F'\t' -v n="$1" -v s="$scale" \
    '$1 == n { split($2, r, " "); printf "%d %d %d %d\n", r[1] * s, r[2] * s, r[3] * s, r[4] * s; found = 1; exit }
     END { exit !found }'
}
focused_is() { [ "$(/usr/bin/python3 "$screen_reader" --focused "$PANEL_TITLE")" = "$1" ]; }
# pressed NAME: the button has the keyboard after its click, or the box its click opened has.
pressed() { focused_is "$1" || window_named 错误信息 >/dev/null; }
# visible_in_panel X Y: the point is on the slid-in panel and on the work area.
visible_in_panel() {
  local px py pw ph
  read -r px py pw ph <<<"$(panel_geometry)"
  [ "$1" -ge "$px" ] && [ "$1" -lt $((px + pw)) ] && [ "$2" -ge "$py" ] && [ "$2" -lt $((py + ph)) ] &&
    [ "$2" -lt "$(work_bottom)" ]
}
# press_button NAME CHECK...: brings the button into view as a person would (the wheel over the lower
# part of the panel: the card scrolls, and once it can go no further the panel), clicks it, and waits
# for CHECK to hold. A click that did not reach it (its card's edge covers it) is followed by more of
# the wheel.
press_button() {
  local name=$1 x y w h tries
  shift
  for tries in 1 2 3 4 5 6 7 8 9 10 11 12; do
    read -r x y w h <<<"$(button_rect "$name")" || fail "the screen reader finds no button '$name'"
    local cx=$((x + w / 2)) cy=$((y + h / 2)) px py pw ph low
    read -r px py pw ph <<<"$(panel_geometry)"
    low=$(($(work_bottom) < py + ph ? $(work_bottom) : py + ph))
    if visible_in_panel "$cx" "$cy"; then
      xdotool mousemove "$cx" "$cy" click 1
      if wait_for 1 "$@"; then return 0; fi
    fi
    xdotool mousemove $((px + pw / 2)) $((low - 40 * ${scale%.*})) click 5
    sleep 0.2
  done
  fail "the button '$name' could not be clicked ($(button_rect "$name"); panel $(panel_geometry))"
}
box_or_error() { window_named "$1" || window_named 错误信息; }
close_box() {
  local id
  id=$(box_or_error "$1") || return 0
  xdotool key Return
  wait_for 3 sh -c "! xwininfo -id $id 2>/dev/null | grep -q IsViewable" || fail "Return did not close the box '$1'"
}
bring_in() {
  xdotool key alt+1
  wait_for 3 panel_right_is "$1" || fail "Alt+1 did not slide the panel in to the right edge $1 ($(panel_geometry))"
}

# ---- 1. Sizes and scales ----
run_size() {
  local width=$1 height=$2 dpi=$3 every=${4:-}
  scale=$(awk -v d="$dpi" 'BEGIN { print d / 96 }')
  start_desktop "$width" "$height" icewm tray "$dpi"
  local work
  start_parked_panel "" "${width}x$height at $dpi dpi"
  bring_in "$width"
  local x y w h bottom
  read -r x y w h <<<"$(panel_geometry)"
  bottom=$(work_bottom)
  [ $((y + h)) = "$bottom" ] || fail "${width}x$height at $dpi dpi: the panel ends at $((y + h)), the work area at $bottom"
  [ "$w" = "$(awk -v s="$scale" 'BEGIN { printf "%d", 400 * s + 0.5 }')" ] || fail "the panel is $w wide at $dpi dpi"
  wait_for 10 button_rect Reading || fail "the screen reader does not find the panel's buttons"
  sleep 0.3
  screenshot "$artifacts/fit-${width}x$height-$dpi-dpi.png"
  local card first
  for card in 微博热搜 60秒读世界 Looking Reading; do
    press_button "$card" pressed "$card"
    if [ "$card" = 60秒读世界 ]; then
      # The run serves no news picture: the card says so in an error box, which comes in front.
      wait_for 10 window_named 错误信息 || fail "60秒读世界 without a news picture showed no error box"
      close_box 错误信息
      bring_in "$width"
    fi
  done
  # The Reading card is shown: its deepest button, scrolled to where the card is short.
  local readings=(土味情话)
  [ -z "$every" ] || readings=(历史上的今天 生活小窍门 脑筋急转弯 彩虹屁 早安心语 晚安心语 毒鸡汤① 毒鸡汤② 土味情话)
  for first in "${readings[@]}"; do
    press_button "$first" box_or_error "$first"
    close_box "$first"
    xdotool key alt+1
    wait_for 3 panel_right_is "$width" || bring_in "$width"
  done
  press_button ＋ focused_is ＋
  wait_for 3 grep -q '"count": 1' "$work/config/drinking_config.json" || fail "＋ stored no cup at $dpi dpi"
  if [ -n "$every" ]; then
    press_button 〇 focused_is 〇
    wait_for 3 grep -q '"count": 0' "$work/config/drinking_config.json" || fail "〇 did not store 0 cups"
    press_button Looking focused_is Looking
    for first in 摸鱼人日历 必应每日一图; do
      press_button "$first" sh -c "xdotool search --onlyvisible --name '^($first|错误信息)\$' >/dev/null"
      xdotool key Escape
      sleep 0.3
      close_box "$first"
      wait_for 3 panel_right_is "$width" || bring_in "$width"
    done
    # 服务设置: the window fits the work area and Enter stores.
    tray_menu_pick 服务设置
    local settings='Vantor的桌面工具 - 服务设置'
    wait_for 10 window_named "$settings" || fail "服务设置 opened no window"
    read -r _ y _ h <<<"$(window_geometry "$(window_named "$settings")")"
    [ $((y + h)) -le "$bottom" ] || fail "服务设置 ends at $((y + h)), below the work area's bottom $bottom"
    sleep 0.5
    screenshot "$artifacts/service-settings-${width}x$height-$dpi-dpi.png"
    xdotool key Return
    wait_for 10 window_named 成功 || fail "Enter in 服务设置 stored nothing (no box)"
    xdotool key Return
  fi
  echo "1. ${width}x$height at $dpi dpi: parked beyond the edge, in at $x..$((x + w)) down to $bottom; the buttons were reached${every:+, every one of them, and Enter in 服务设置}"
  end_desktop
}
run_size 1366 768 96
run_size 1920 1080 96
run_size 1920 1080 144
run_size 1920 1080 192 every
run_size 2560 1440 144
run_size 3840 2160 192

# ---- 2. A dark desktop, its scheme from the portal, followed live ----
scale=1
start_desktop 1920 1080 xfwm4 tray 96
qt5ct_home=$(new_temp_dir)
mkdir -p "$qt5ct_home/qt5ct"
printf '[Appearance]\ncolor_scheme_path=/usr/share/qt5ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n' \
  >"$qt5ct_home/qt5ct/qt5ct.conf"
scheme_file=$(new_temp_dir)/scheme
echo 1 >"$scheme_file"
portal_out=$(new_temp_dir)/portal
"$APPEARANCE_PORTAL" "$scheme_file" >"$portal_out" &
pids+=($!)
wait_for 5 grep -q ready "$portal_out" || fail "the stand-in portal did not start"
XDG_CONFIG_HOME=$qt5ct_home QT_QPA_PLATFORMTHEME=qt5ct start_parked_panel
bring_in 1920
wait_for 5 grep -q '外观: 深色' "$work/log.log" || fail "the panel is not dark on a dark desktop"
sleep 0.5
# read_well NAME SHOT X Y W H: the text in that part of the screenshot reads at 4.5 : 1 or more.
read_well() {
  local name=$1 shot=$2 r
  shift 2
  r=$($contrast "$shot" "$@")
  awk -v r="${r%% *}" 'BEGIN { exit !(r >= 4.5) }' || fail "$name reads at $r (background, text), below 4.5 : 1 (screenshot: $shot)"
  echo "   $name: $r"
}
look_checks() {
  local look=$1 shot="$artifacts/look-$1.png"
  screenshot "$shot"
  read_well "the clock ($look)" "$shot" $((1520 + 200)) 30 170 40
  read_well "the date block ($look)" "$shot" $((1520 + 30)) 24 161 51
  read_well "the holiday list ($look)" "$shot" $((1520 + 220)) 284 151 120
  press_button Reading focused_is Reading
  press_button 生活小窍门 box_or_error 生活小窍门
  local id bx by bw bh
  id=$(window_named 生活小窍门) || fail "the Reading text's box did not open"
  sleep 0.3
  read -r bx by bw bh <<<"$(window_geometry "$id")"
  screenshot "$artifacts/look-$look-box.png"
  read_well "a box ($look)" "$artifacts/look-$look-box.png" $((bx + 10)) $((by + bh / 4)) $((bw - 20)) $((bh / 3))
  close_box 生活小窍门
}
echo "2. the dark look from the portal, on qt5ct's darker palette:"
look_checks dark
echo 2 >"$scheme_file"
wait_for 3 grep -q '外观: 浅色 (桌面门户)' "$work/log.log" || fail "the portal's change to light was not followed"
bring_in 1920
sleep 0.5
echo "   the portal said light: the panel changed while it ran"
look_checks light
# Two windows over each other: 喝水设置 looks the same over 选择城市 as over the bare desktop.
drink_title='Vantor的桌面工具 - 喝水设置' city_title='Vantor的桌面工具 - 天气城市设置'
tray_menu_pick 喝水设置
wait_for 10 window_named "$drink_title" || fail "喝水设置 did not open"
sleep 0.5
read -r sx sy sw sh <<<"$(window_geometry "$(window_named "$drink_title")")"
import -window root -crop "${sw}x$sh+$sx+$sy" +repage "$artifacts/window-alone.png"
xdotool key Escape
tray_menu_pick 城市选择
wait_for 10 window_named "$city_title" || fail "选择城市 did not open"
sleep 0.3
tray_menu_pick 喝水设置
wait_for 10 window_named "$drink_title" || fail "喝水设置 did not open again"
sleep 0.5
read -r tx ty tw th <<<"$(window_geometry "$(window_named "$drink_title")")"
[ "$tx $ty $tw $th" = "$sx $sy $sw $sh" ] || fail "喝水设置 opened elsewhere the second time"
import -window root -crop "${sw}x$sh+$sx+$sy" +repage "$artifacts/window-over.png"
# Pixel for pixel, but for the text cursor that blinks in the focused field.
differ=$(compare -metric AE -fuzz 3% "$artifacts/window-alone.png" "$artifacts/window-over.png" null: 2>&1 || true)
[ "${differ%% *}" -lt 60 ] ||
  fail "选择城市 shows through 喝水设置: $differ pixels differ ($artifacts/window-alone.png, $artifacts/window-over.png)"
echo "   喝水设置 over 选择城市 looks as it does alone ($differ pixels differ: the text cursor): nothing shows through"
end_desktop

# ---- 3. Screens that change ----
Xvfb_max() {
  local dir
  dir=$(new_temp_dir)
  Xvfb -displayfd 3 -screen 0 2560x1440x24 -dpi 96 -nolisten tcp -noreset 3>"$dir/display" >/dev/null 2>&1 &
  pids+=($!)
  wait_for 10 grep -q . "$dir/display" || fail "Xvfb did not report its display"
  export DISPLAY=":$(head -n 1 "$dir/display")"
  wait_for 10 xdpyinfo || fail "Xvfb did not start on $DISPLAY"
  local m
  for m in 1920x1080 1280x720; do
    xrandr --newmode "$m" 0 "${m%x*}" 0 0 0 "${m#*x}" 0 0 0
    xrandr --addmode screen "$m"
  done
}
resolution() { xrandr --output screen --mode "$1"; }
Xvfb_max
resolution 1920x1080
set_desktop_dpi 96
start_session_bus
start_wm openbox notray
start_parked_panel
resolution 1280x720
within 1000 panel_x_is 1280 || fail "the screen made 1280 x 720 while parked: the panel is not parked at its edge within a second ($(panel_geometry))"
bring_in 1280
read -r _ y _ h <<<"$(panel_geometry)"
[ $((y + h)) = 720 ] || fail "in on 1280 x 720, the panel ends at $((y + h))"
resolution 1920x1080
within 1000 panel_right_is 1920 || fail "the screen made 1920 x 1080 while the panel was in: not at the new edge within a second ($(panel_geometry); $(xrandr --listmonitors | tr "\n" " "); log: $(tail -n 4 "$work/log.log" | tr "\n" "|"))"
read -r _ y _ h <<<"$(panel_geometry)"
[ $((y + h)) = 1080 ] || fail "in on 1920 x 1080, the panel ends at $((y + h))"
xdotool key alt+1
wait_for 3 panel_x_is 1920 || fail "Alt+1 did not slide the panel out"
echo "3. resolution changes: parked and in, the panel followed within a second"
# A monitor set up on the left half, made the primary: the panel docks on it and parks beyond both.
xrandr --setmonitor '*LEFT' 960/254x1080/286+0+0 none
within 1000 panel_parked_beyond 1920 || fail "parked on LEFT, the panel is on a screen ($(panel_geometry))"
bring_in 960
xdotool key alt+1
wait_for 3 panel_parked_beyond 1920 || fail "the panel slid out onto the other monitor ($(panel_geometry))"
xrandr --delmonitor LEFT
within 1000 panel_x_is 1920 || fail "LEFT taken away: the panel is not back at the screen's edge within a second ($(panel_geometry))"
bring_in 1920
xdotool key alt+1
wait_for 3 panel_x_is 1920 || fail "Alt+1 did not slide the panel out"
echo "   a monitor set up as the primary and taken away: the panel went with it within a second"
# A new Xft.dpi shows at the next start (Qt 5 keeps a running program's scale): the panel says so.
set_desktop_dpi 144
wait_for 3 grep -q '显示缩放已改为 144 dpi: 重新启动面板后按新的缩放显示' "$work/log.log" ||
  fail "a new Xft.dpi is not told in log.log"
set_desktop_dpi 96
echo "   a new Xft.dpi: log.log says that the panel shows it after a new start"
stop_panel
# 显示在 RIGHT: kept by name, the primary while RIGHT is not there.
printf '{"appearance": "system", "screen": "RIGHT"}' >"$work/config/display_setting.json"
start_parked_panel "$work" "without RIGHT, at the primary's edge"
grep -q '显示器 RIGHT 不在' "$work/log.log" || fail "log.log does not say that RIGHT is not there"
xrandr --setmonitor RIGHT 640/169x1080/286+1280+0 none
bring_in 1920
read -r x _ _ _ <<<"$(panel_geometry)"
[ "$x" = 1520 ] || fail "on RIGHT the panel came in at $x"
xdotool key alt+1
wait_for 3 panel_parked_beyond 1920 || fail "the panel did not park beyond RIGHT"
xrandr --delmonitor RIGHT
xrandr --setmonitor RIGHT 960/254x1080/286+640+0 none
within 1500 panel_parked_beyond 1920 || fail "RIGHT moved: the panel is on a screen ($(panel_geometry))"
bring_in 1600
echo "   显示在 RIGHT: on the primary while it was gone, on RIGHT once it came, and where it moved"
end_desktop

# A monitor set up with xrandr --setmonitor while the panel is parked, under icewm: nothing announces it
# (openbox above rewrites the work area after xrandr's call, which the panel sees; icewm does not), and
# nothing looks at the monitors between announcements, so the next slide-in reads them and comes to the
# new monitor's edge; the same once it is taken away.
start_desktop 1920 1080 icewm tray 96
start_parked_panel "" "icewm, before a monitor is set up by hand"
xrandr --setmonitor '*LEFT' 1280/339x1080/286+0+0 none
sleep 1.5
panel_parked_beyond 1920 || fail "LEFT set up while parked: the panel came onto a screen ($(panel_geometry))"
bring_in 1280
xdotool key alt+1
wait_for 3 panel_parked_beyond 1920 || fail "the panel slid out onto the other monitor ($(panel_geometry))"
xrandr --delmonitor LEFT
sleep 1.5
bring_in 1920
echo "   a monitor set up and taken away by hand while parked (no event): each next slide-in came to its edge"
end_desktop

# ---- 4. A tray that reserves no room, at the top right ----
start_desktop 1920 1080 openbox notray 96
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 28 \
  --SetDockType true --SetPartialStrut false --transparent false >/dev/null 2>&1 &
tray_pid=$!
wait_for 10 tray_host_running || fail "trayer did not start"
start_parked_panel
wait_for 5 tray_icon_drawn || fail "the icon is not drawn in trayer"
read -r ix iy iw ih <<<"$(tray_icon_geometry)"
[ "$ix" -ge 1520 ] || fail "the icon at $ix is not where the panel comes"
click_tray_icon
wait_for 3 panel_right_is 1920 || fail "a click on the icon did not slide the panel in ($(panel_geometry); icon $ix $iy $iw $ih)"
read -r _ y _ _ <<<"$(panel_geometry)"
[ "$y" -ge $((iy + ih)) ] || fail "the slid-in panel starts at $y, over the icon (at $iy, $ih high)"
sleep 0.3
click_tray_icon
wait_for 3 panel_x_is 1920 || fail "a second click on the icon did not slide the panel out"
echo "4. a tray that reserves no room: the panel starts at $y below the icon (at $iy), whose click takes it out"
