#!/usr/bin/env bash
# A new user's first hour, under icewm and under xfwm4 (compositor on, trayer as the tray), with real
# clicks and keys through XTEST, checked by what a screen reader reads (AT-SPI) and by screenshots:
# 1. The tray menu's 服务设置 opens the service settings window. The content API's address, empty at
#    first, is typed in: a file: or javascript: address is refused with a box that says why; the
#    loopback service's address is checked ("检查" says it works) and stored ("确定"); a Reading button
#    then shows its text, in a box whose button reads 确定. An address set by an environment variable
#    cannot be changed there.
# 2. The county 黄山风景区 is read whole in the weather card, and the city picker opens on it; under
#    icewm also at 144 and 192 dpi (Xft.dpi).
# 3. Escape closes the daily picture's viewer.
# Screenshots of the weather card, the picker, the settings window and a box go to the artifacts folder.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_ARTIFACTS, FIXTURE_SERVER, SELECTION_OWNER (set by ctest).
source "$(dirname "$0")/lib.sh"
artifacts=$VANTOR_ARTIFACTS
settings_title='Vantor的桌面工具 - 服务设置'
picker_title='Vantor的桌面工具 - 天气城市设置'
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

start_fixture_server "$FIXTURE_SERVER"
base=$VANTOR_CONTENT_API_BASE
# The content API has no default: a new user starts without it. The daily picture comes from the
# fixture server too; the hot-search site stays set by its variable.
unset VANTOR_CONTENT_API_BASE
export VANTOR_DAILY_IMAGE_API_BASE=$base VANTOR_DAILY_IMAGE_FILE_BASE=$base

# click_on TITLE NAME ROLE: a click in the middle of the object a screen reader knows by that name.
click_on() {
  local x y w h
  read -r x y w h <<<"$(/usr/bin/python3 "$screen_reader" "$1" "$2" "$3")" || true
  [ -n "${h:-}" ] || fail "no $3 '$2' in '$1'"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
# type_into TITLE FIELD TEXT: a click into the field, everything in it selected, and TEXT typed.
type_into() {
  click_on "$1" "$2" text
  xdotool key ctrl+a
  xdotool type --delay 10 "$3"
}
closed() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# shoot NAME ID: a screenshot of one window.
shoot() {
  mkdir -p "$artifacts"
  import -window root -crop "$(window_geometry "$2" | awk '{print $3 "x" $4 "+" $1 "+" $2}')" "$artifacts/$1"
}
stored_county() {
  mkdir -p "$1/config"
  printf '%s' '{"province": "22", "city": "2210", "county": "101221008", "countyName": "\u9ec4\u5c71\u98ce\u666f\u533a"}' \
    >"$1/config/city_setting.json"
}

run_desktop() {
  local wm=$1
  start_desktop 1920 1080 "$wm"
  local work
  work=$(new_temp_dir)
  stored_county "$work"
  start_parked_panel "$work"

  # 2. The county's whole name in the weather card.
  xdotool key alt+1
  wait_for 3 panel_x_is 1520 || fail "Alt+1 did not slide the panel in"
  must_read "$PANEL_TITLE" $'\t◉ 黄山风景区\t'
  local px
  px=$(panel_x)
  mkdir -p "$artifacts"
  import -window root -crop "400x170+$px+95" "$artifacts/weather-card-$wm.png"
  xdotool key alt+1
  wait_for 3 panel_x_is 1920 || fail "Alt+1 did not slide the panel out"

  # 2. The picker opens on the stored county.
  tray_menu_pick 城市选择
  wait_for 10 window_named "$picker_title" || fail "城市选择 opened no picker"
  must_read "$picker_title" '黄山风景区'
  must_read "$picker_title" '选择县/区：'
  shoot "picker-$wm.png" "$(window_named "$picker_title")"
  click_on "$picker_title" ✕ 'push button'
  wait_for 3 closed "$picker_title" || fail "✕ did not close the picker"

  # 1. The service settings window.
  tray_menu_pick 服务设置
  wait_for 10 window_named "$settings_title" || fail "服务设置 opened no window"
  must_read "$settings_title" $'^text\t内容接口地址\t$'
  must_read "$settings_title" '由环境变量 VANTOR_HOT_SEARCH_BASE 设置'
  # A person tries to change the address the environment sets: nothing changes.
  click_on "$settings_title" 热搜站点地址 text
  xdotool key End
  xdotool type --delay 10 /x
  must_read "$settings_title" $'^text\t热搜站点地址\thttp://127.0.0.1:9$'

  local refused
  for refused in 'file:///etc/passwd' 'javascript:alert(1)'; do
    type_into "$settings_title" 内容接口地址 "$refused"
    click_on "$settings_title" 确定 'push button'
    wait_for 10 window_named 失败 || fail "'$refused' was not refused with a box"
    must_read 失败 '内容接口地址: 只接受 http:// 或 https:// 开头的网址'
    xdotool key Return
    wait_for 3 closed 失败 || fail "Return did not close the box"
  done
  [ ! -e "$work/config/service_setting.json" ] || ! grep -q 'javascript\|file:' "$work/config/service_setting.json" ||
    fail "a refused address was stored: $(cat "$work/config/service_setting.json")"
  echo "$wm: file: and javascript: addresses are refused with a box that says why"

  type_into "$settings_title" 内容接口地址 "$base"
  click_on "$settings_title" 检查内容接口地址 'push button'
  must_read "$settings_title" '可用: 节假日接口答复了 7 天'
  shoot "service-settings-$wm.png" "$(window_named "$settings_title")"
  click_on "$settings_title" 确定 'push button'
  wait_for 10 window_named 成功 || fail "确定 showed no box"
  must_read 成功 '服务设置已保存'
  xdotool key Return
  grep -q "\"content_api_base\": \"$base\"" "$work/config/service_setting.json" ||
    fail "the address was not stored: $(cat "$work/config/service_setting.json")"
  echo "$wm: 检查 says the loopback service works; 确定 stored it"

  # The Reading button now works, in a box whose button reads 确定.
  xdotool key alt+1
  wait_for 3 panel_x_is 1520 || fail "Alt+1 did not slide the panel in"
  xdotool mousemove $((1520 + 342)) 460 click 1 # Reading
  sleep 0.5
  xdotool mousemove $((1520 + 278)) 535 click 1 # 生活小窍门
  wait_for 10 window_named 生活小窍门 || fail "the reading text's box did not open"
  must_read 生活小窍门 '切洋葱前把刀在冷水里浸一下就不会流泪。'
  must_read 生活小窍门 $'^push button\t确定\t'
  shoot "box-$wm.png" "$(window_named 生活小窍门)"
  xdotool key Return
  wait_for 3 closed 生活小窍门 || fail "Return did not close the box"
  echo "$wm: the Reading button shows its text; the box's button reads 确定"

  # 3. Escape closes the daily picture's viewer.
  xdotool key alt+1
  wait_for 3 panel_x_is 1520 || fail "Alt+1 did not slide the panel in"
  xdotool mousemove $((1520 + 247)) 460 click 1 # Looking
  sleep 0.5
  xdotool mousemove $((1520 + 278)) 535 click 1 # 必应每日一图
  wait_for 10 window_named 必应每日一图 || fail "the daily picture's viewer did not open"
  xdotool key Escape
  wait_for 3 closed 必应每日一图 || fail "Escape did not close the daily picture's viewer"
  echo "$wm: Escape closed the daily picture's viewer"

  quit_from_tray_menu
  wait_exit "$panel_pid" 5
  [ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code'"
  stop_wm
}

run_desktop icewm
run_desktop xfwm4

# 2. At 144 and 192 dpi the county's name is read whole as well (icewm).
start_desktop 1920 1080 icewm
for dpi in 144 192; do
  set_desktop_dpi "$dpi"
  work=$(new_temp_dir)
  stored_county "$work"
  start_parked_panel "$work" "$dpi dpi"
  scale=$((dpi * 100 / 96))
  xdotool key alt+1
  wait_for 3 panel_x_is $((1920 - 400 * scale / 100)) || fail "Alt+1 did not slide the panel in at $dpi dpi"
  must_read "$PANEL_TITLE" $'\t◉ 黄山风景区\t'

  px=$(panel_x)
  import -window root -crop "$((400 * scale / 100))x$((170 * scale / 100))+$px+$((95 * scale / 100))" \
    "$artifacts/weather-card-$dpi-dpi.png"
  quit_from_tray_menu
  wait_exit "$panel_pid" 5
  [ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code' at $dpi dpi"
done
echo "at 144 and 192 dpi the county's name is read whole"
