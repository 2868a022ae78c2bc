#!/usr/bin/env bash
# Each window of the program under qt5ct's fonts, as a person whose desktop sets a larger font sees it
# (icewm, qt5ct as the platform theme, its general font Noto Sans CJK SC 13): opened from the tray
# menu with real clicks and keys, on screen whole, and in 喝水设置 each label clear of the field it names
# (where a screen reader says they are); the city picker on the weather's county. A screenshot of the panel and of every window goes to the
# artifacts folder (desktop-font-*.png), to be looked at.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_ARTIFACTS, SELECTION_OWNER (set by ctest).
source "$(dirname "$0")/lib.sh"
artifacts=$VANTOR_ARTIFACTS
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
prefix='Vantor的桌面工具 - '

# qt5ct's own settings in a configuration folder of the run's own.
config=$(new_temp_dir)
mkdir -p "$config/qt5ct"
cat >"$config/qt5ct/qt5ct.conf" <<'EOF'
[Appearance]
style=Fusion
custom_palette=false
icon_theme=hicolor

[Fonts]
general="Noto Sans CJK SC,13,-1,5,50,0,0,0,0,0"
fixed="DejaVu Sans Mono,13,-1,5,50,0,0,0,0,0"
EOF
export XDG_CONFIG_HOME=$config QT_QPA_PLATFORMTHEME=qt5ct

closed() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# shoot NAME ID: a screenshot of one window.
shoot() {
  mkdir -p "$artifacts"
  import -window root -crop "$(window_geometry "$2" | awk '{print $3 "x" $4 "+" $1 "+" $2}')" "$artifacts/$1"
}
# on_screen ID: the window lies whole on the 1366 x 768 screen.
on_screen() {
  local x y w h
  read -r x y w h <<<"$(window_geometry "$1")"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1366 ] && [ $((y + h)) -le 768 ]
}
# tooltip_shown: a tooltip of the program is on screen (an unmanaged window of its own, not the panel,
# a line or two high).
tooltip_shown() {
  local panel id
  panel=$(panel_window)
  for id in $(xdotool search --onlyvisible --classname 'vantor-desktop-tool' 2>/dev/null); do
    [ "$id" != "$panel" ] || continue
    xwininfo -id "$id" | grep 'Override Redirect State: yes' >/dev/null || continue
    window_geometry "$id" | awk '$4 < 80 {found=1} END {exit !found}' && return 0
  done
  return 1
}
# extents TITLE NAME ROLE: where a screen reader says the object is.
extents() { /usr/bin/python3 "$screen_reader" "$1" "$2" "$3"; }

start_desktop 1366 768 icewm
start_parked_panel
xdotool key alt+1
wait_for 3 panel_x_is 966 || fail "Alt+1 did not slide the panel in (geometry: $(panel_geometry))"
sleep 0.5
shoot desktop-font-panel.png "$(panel_window)"
# Slid in by Alt+1 and not clicked: the date block's tooltip shows under the pointer all the same.
xdotool mousemove 1020 50
sleep 0.3
xdotool mousemove 1030 55
wait_for 5 tooltip_shown || fail "no tooltip over the date block after Alt+1"
echo "the date block's tooltip shows after Alt+1, without a click"
xdotool mousemove 600 400
xdotool key alt+1
wait_for 3 panel_x_is 1366 || fail "Alt+1 did not slide the panel out"

for entry in 城市选择 月历 喝水设置 喝水记录 服务设置 显示设置; do
  case $entry in
    城市选择) title="${prefix}天气城市设置" ;;
    *) title="${prefix}$entry" ;;
  esac
  tray_menu_pick "$entry"
  wait_for 10 window_named "$title" || fail "$entry opened no window '$title'"
  id=$(window_named "$title")
  sleep 0.5
  shoot "desktop-font-$entry.png" "$id"
  on_screen "$id" || fail "$entry is not whole on the screen: $(window_geometry "$id")"
  # Nothing chosen yet: the picker opens on the county the weather strip shows, 杭州.
  if [ "$entry" = 城市选择 ]; then
    must_read "$title" $'^combo box\t浙江\t'
    must_read "$title" $'^combo box\t杭州\t'
  fi
  if [ "$entry" = 喝水设置 ]; then
    # Each label ends before the field it names begins.
    # (A combo box is read by its current text.)
    for trio in '我要喝|我要喝|spin button' '界面显示|正着计数|combo box'; do
      IFS='|' read -r name field role <<<"$trio"
      label_at=$(extents "$title" "$name" label) || fail "no label '$name'"
      field_at=$(extents "$title" "$field" "$role") ||
        fail "no $role named '$field'; the screen reader reads: $(/usr/bin/python3 "$screen_reader" "$title" | tr '\n' '|')"
      read -r lx _ lw _ <<<"$label_at"
      read -r fx _ _ _ <<<"$field_at"
      [ $((lx + lw)) -le "$fx" ] || fail "the label '$name' ($lx+$lw) runs into its $role at $fx"
    done
  fi
  echo "$entry: opened whole on the screen under qt5ct's 13-point font"
  xdotool key Escape
  if ! wait_for 2 closed "$title"; then
    read -r x y w h <<<"$(extents "$title" ✕ 'push button')" || fail "no ✕ to close $entry"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    wait_for 3 closed "$title" || fail "$entry did not close"
  fi
done

quit_from_tray_menu
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code'"
