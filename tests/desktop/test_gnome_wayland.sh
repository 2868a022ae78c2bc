#!/usr/bin/env bash
# The panel in a GNOME Wayland session: headless gnome-shell with XWayland on a session bus of the run's
# own (and a system bus of its own), the AppIndicator extension as Ubuntu ships it, the panel's own
# extension installed for the user and switched on as the README says, the panel under XWayland, a
# Wayland program's window beside it, and the pointer moved and clicked through a virtual pointer of
# GNOME's input layer (Clutter), as a remote-input program gives it.
#
# 1. The panel hears from its extension and says so once in its log; its tray icon is in the top bar.
# 2. Ten times: a double click on the tray icon slides the panel in; a click into the Wayland window
#    slides it out within a second. A single click opens the icon's menu, whose first entry,
#    显示面板, slides the panel in.
# 3. A notice while the panel is in is shown where the panel does not cover it.
# 4. With the extension off, the panel says so once in its log and once in a notice, with how to
#    switch it on.
# 5. With QT_QPA_PLATFORM=wayland in the environment the panel still runs through XWayland, says so,
#    parks beyond the right edge and docks right there.
#
# Without gnome-shell or its AppIndicator extension the session cannot start: the run is skipped (exit
# code 77). Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_BUILD, VANTOR_ARTIFACTS, TYPING_TARGET,
# MUTTER_XWAYLAND_DISPLAY (set by ctest).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"
wayland_user=vantor-gnome
width=1280 height=800

skip() {
  echo "SKIP: $* (apt-get install gnome-shell gnome-shell-extension-appindicator xwayland)"
  exit 77
}
command -v gnome-shell >/dev/null || skip "gnome-shell is not installed"
[ -d /usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com ] || skip "the AppIndicator extension is not installed"
[ -n "${MUTTER_XWAYLAND_DISPLAY:-}" ] && [ -f "$MUTTER_XWAYLAND_DISPLAY" ] || skip "mutter's library was not found at build time"

ensure_session_user
session_folders
# An X display number that no X server holds, and the next one (mutter takes two). A lock that
# XWayland of an earlier run of this user left behind (gnome-shell ended by a signal) names a process
# that is gone: it is removed with its socket.
x_free() {
  local lock=/tmp/.X$1-lock pid
  if [ -e "$lock" ]; then
    pid=$(tr -d ' ' <"$lock")
    kill -0 "$pid" 2>/dev/null && return 1
    [ "$(stat -c %U "$lock")" = "$wayland_user" ] || return 1
    rm -f "$lock" "/tmp/.X11-unix/X$1"
  fi
  [ ! -e "/tmp/.X11-unix/X$1" ]
}
display_number=""
for n in $(seq 50 58); do
  x_free $n && x_free $((n + 1)) && { display_number=$n; break; }
done
[ -n "$display_number" ] || fail "no free X display number"
session_env=(HOME="$session_home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$run"
  XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome GNOME_SHELL_SESSION_MODE=user
  DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$run/system_bus"
  LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1)
work=""
keep_logs() {
  keep_session_logs gnome-wayland
  cleanup
  # What XWayland leaves behind when gnome-shell ends by a signal.
  if [ -n "${display_number:-}" ]; then
    x_free "$display_number" || true
    x_free $((display_number + 1)) || true
  fi
}
trap keep_logs EXIT
started=$(date +%s%N)

# A system bus of the session's own: GNOME Shell asks it for what it does not find on it.
sed -e "s|<listen>.*</listen>|<listen>unix:path=$run/system_bus</listen>|" -e '/<user>/d' \
  -e '/<standard_system_servicedirs/d' -e '/<pidfile>/d' /usr/share/dbus-1/system.conf >"$session_home/system.conf"
[ "$(id -u)" != 0 ] || chown "$wayland_user:" "$session_home/system.conf"
start_as_user /dev/null dbus-daemon --config-file="$session_home/system.conf" --nofork
start_as_user /dev/null dbus-daemon --session --nofork --address="unix:path=$run/bus"
wait_for 10 test -S "$run/bus" || fail "the session bus did not start"
wait_for 10 test -S "$run/system_bus" || fail "the system bus did not start"

# The extensions: unsafe mode (Eval and screenshots answer the run), the AppIndicator tray, and the
# panel's own, as the package installs it (the kind for this GNOME), here for the user.
extensions=$session_home/.local/share/gnome-shell/extensions
mkdir -p "$extensions/unsafe-mode@tests" "$extensions/vantor-focus@vantor-desktop-tool"
cp "$(dirname "$0")"/sessions/gnome-unsafe-mode/* "$extensions/unsafe-mode@tests/"
cp "$VANTOR_BUILD/packaging/gnome-shell-extension/metadata.json" "$extensions/vantor-focus@vantor-desktop-tool/"
shell_major=$(gnome-shell --version | grep -o '[0-9][0-9]*' | head -n 1)
if [ "$shell_major" -ge 45 ]; then
  cp "$VANTOR_SOURCE/packaging/gnome-shell-extension/extension.js" "$extensions/vantor-focus@vantor-desktop-tool/"
else
  cp "$VANTOR_SOURCE/packaging/gnome-shell-extension/extension-legacy.js" "$extensions/vantor-focus@vantor-desktop-tool/extension.js"
fi
[ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$session_home/.local"
as_user gsettings set org.gnome.shell disable-extension-version-validation true
as_user gsettings set org.gnome.shell enabled-extensions \
  "['ubuntu-appindicators@ubuntu.com', 'unsafe-mode@tests', 'vantor-focus@vantor-desktop-tool']"
as_user gsettings set org.gnome.desktop.notifications show-banners true

cp "$MUTTER_XWAYLAND_DISPLAY" "$TYPING_TARGET" "$bindir/"
[ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$bindir"
start_as_user "$session_home/shell.log" LD_PRELOAD="$bindir/$(basename "$MUTTER_XWAYLAND_DISPLAY")" \
  XWAYLAND_DISPLAY_NUMBER=$display_number gnome-shell --wayland --headless --virtual-monitor ${width}x$height \
  --wayland-display wayland-gnome
shell_pid=$started_pid
session_env+=(WAYLAND_DISPLAY=wayland-gnome)

# shell_eval JS: GNOME Shell's answer to the script, its text only; fails where the script failed.
shell_eval() {
  local out
  out=$(as_user gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null) || return 1
  [[ "$out" == "(true, "* ]] || return 1
  out=${out#"(true, '"}
  out=${out%"')"}
  # A text comes JSON-quoted.
  out=${out#\"}
  echo "${out%\"}"
}
wait_for 60 shell_eval 1 >/dev/null || fail "GNOME Shell did not answer on the bus ($(tail -n 5 "$session_home/shell.log"))"
shell_eval 'imports.ui.main.overview.hide(); 1' >/dev/null
export DISPLAY=:$display_number
auth_file() { ls "$run"/.mutter-Xwaylandauth.* 2>/dev/null | sed -n 1p | grep .; }
wait_for 30 auth_file >/dev/null || fail "GNOME Shell started no XWayland ($(tail -n 5 "$session_home/shell.log"))"
session_env+=(DISPLAY="$DISPLAY" XAUTHORITY="$(auth_file)")
wait_for 10 as_user xdpyinfo >/dev/null || fail "XWayland on $DISPLAY does not answer"
# GNOME Shell's notification service, which a GNOME session starts with the shell (on this bus other
# desktops' services could answer to the notification name too).
as_user gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.StartServiceByName org.gnome.Shell.Notifications 0 >/dev/null ||
  fail "GNOME Shell's notification service did not start"
notices_served() {
  as_user gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetNameOwner org.freedesktop.Notifications >/dev/null 2>&1
}
wait_for 10 notices_served || fail "GNOME Shell's notification service does not serve org.freedesktop.Notifications"
echo "the session is up after $(( ($(date +%s%N) - started) / 1000000 )) ms"

# The pointer: a virtual device of GNOME's input layer, made once and kept by the shell.
shell_eval 'const C = imports.gi.Clutter; global._test_pointer = C.get_default_backend().get_default_seat().create_virtual_device(C.InputDeviceType.POINTER_DEVICE); 1' >/dev/null ||
  fail "GNOME Shell made no virtual pointer"
pointer_to() { shell_eval "global._test_pointer.notify_absolute_motion(imports.gi.GLib.get_monotonic_time(), $1, $2); 1" >/dev/null; }
press() { shell_eval "global._test_pointer.notify_button(imports.gi.GLib.get_monotonic_time(), 1, imports.gi.Clutter.ButtonState.$1); 1" >/dev/null; }
click_at() {
  pointer_to "$1" "$2"
  sleep 0.05
  press PRESSED
  press RELEASED
}
double_click_at() {
  pointer_to "$1" "$2"
  sleep 0.05
  press PRESSED
  press RELEASED
  press PRESSED
  press RELEASED
}
# window_rect TITLE: "X Y W H" of the window of that title, as GNOME Shell has it.
window_rect() {
  shell_eval "global.get_window_actors().map(a => a.meta_window).filter(w => w.get_title() === '$1').map(w => { const r = w.get_frame_rect(); return [r.x, r.y, r.width, r.height].join(' '); })[0] || ''" | grep .
}

# The Wayland window.
typed=$session_home/typed.txt
start_as_user "$session_home/target.log" QT_QPA_PLATFORM=wayland "$bindir/typing_target" "$typed"
wait_for 15 window_rect typing-target >/dev/null || fail "the Wayland window did not show ($(tail -n 3 "$session_home/target.log"))"
read -r tx ty tw th <<<"$(window_rect typing-target)"
target_x=$((tx + tw / 2)) target_y=$((ty + th / 2))
echo "the Wayland window stands at $tx,$ty (${tw}x$th)"
click_at $target_x $target_y

# The panel, every service pointed where nothing answers.
prepare_session_panel
extension_line='焦点变化来自GNOME Shell扩展'

# ---- 1. The extension and the tray icon ----
start_the_panel
parked_x=$width
wait_for 10 panel_x_is $parked_x || fail "the panel is not parked (geometry: $(panel_geometry))"
read -r _ _ panel_w _ <<<"$(panel_geometry)"
in_x=$((width - panel_w))
wait_for 10 grep -q "$extension_line" "$work/log.log" ||
  fail "the panel did not log that its extension reports the focus; log: $(grep -E 'GNOME|Wayland' "$work/log.log" | tail -n 3)"
# icon_point: the middle of the running panel's AppIndicator icon in the top bar (Qt names the icon's
# service after the program's process id; the extension keeps an empty place for a while for the icon
# of a panel that ended).
icon_point() {
  local name=StatusNotifierItem-${1:-$panel_pid}-
  shell_eval "const shown = Object.values(imports.ui.main.panel.statusArea).filter(i => i && i._indicator && String(i._indicator.uniqueId).includes('$name') && i.mapped && i.width > 0).map(i => { const [x, y] = i.get_transformed_position(); return [Math.round(x + i.width / 2), Math.round(y + i.height / 2)]; }); if (!shown.length) throw new Error('none'); shown[0].join(' ')" | grep .
}
wait_for 20 icon_point >/dev/null || fail "no AppIndicator icon of the panel in the top bar (icons: $(shell_eval "Object.values(imports.ui.main.panel.statusArea).filter(i => i && i._indicator).map(i => String(i._indicator.uniqueId)).join(' ')"))"
read -r ix iy <<<"$(icon_point)"
echo "1. the extension reports the focus (the log says so); the tray icon stands at $ix,$iy"

# ---- 2. In by the tray icon, out by a click into the Wayland window, ten times ----
out_times=()
for cycle in 1 2 3 4 5 6 7 8 9 10; do
  double_click_at "$ix" "$iy"
  wait_for 5 panel_x_is $in_x || fail "cycle $cycle: a double click on the tray icon did not slide the panel in (x = $(panel_x))"
  sleep 0.3  # the slide's end
  clicked=$(date +%s%N)
  click_at $target_x $target_y
  wait_for 5 panel_x_is $parked_x || fail "cycle $cycle: a click into the Wayland window did not slide the panel out (x = $(panel_x)); log: $(tail -n 2 "$work/log.log")"
  ms=$(( ($(date +%s%N) - clicked) / 1000000 ))
  out_times+=($ms)
  [ "$ms" -le 1000 ] || fail "cycle $cycle: the panel was out only $ms ms after the click"
done
echo "2. ten times in by the tray icon and out by a click into the Wayland window; out after (ms): ${out_times[*]}"
grep -c "$extension_line" "$work/log.log" | grep -qx 1 || fail "log.log does not say once that the extension reports the focus"
if grep -q '不是GNOME Shell的焦点报告' "$work/log.log"; then
  fail "the panel refused the extension's own reports: $(grep -m1 '不是GNOME Shell的焦点报告' "$work/log.log")"
fi

# ---- 2b. The tray menu's first entry ----
# first_entry: "X Y" of the middle of the open menu's first entry, and its text, or nothing.
first_entry() {
  local name=StatusNotifierItem-$panel_pid-
  shell_eval "const i = Object.values(imports.ui.main.panel.statusArea).find(i => i && i._indicator && String(i._indicator.uniqueId).includes('$name')); if (!i || !i.menu || !i.menu.isOpen) throw new Error('closed'); const e = i.menu._getMenuItems().find(m => m.visible && m.label); const [x, y] = e.get_transformed_position(); [Math.round(x + e.width / 2), Math.round(y + e.height / 2), e.label.text].join(' ')" | grep .
}
click_at "$ix" "$iy"
wait_for 5 first_entry >/dev/null || fail "a click on the tray icon opened no menu"
read -r ex ey entry <<<"$(first_entry)"
[ "$entry" = 显示面板 ] || fail "the tray menu's first entry is '$entry', not 显示面板"
click_at "$ex" "$ey"
wait_for 5 panel_x_is $in_x || fail "the menu's first entry 显示面板 did not slide the panel in (x = $(panel_x))"
sleep 0.3
click_at $target_x $target_y
wait_for 5 panel_x_is $parked_x || fail "a click into the Wayland window did not slide the panel out after 显示面板"
echo "2b. a click on the tray icon opened its menu; its first entry 显示面板 slid the panel in, a click into the Wayland window out"

# ---- 3. A notice while the panel is in ----
# banner_rect: "X Y W H" of the notice GNOME Shell shows now, or nothing.
banner_rect() {
  shell_eval "const b = imports.ui.main.messageTray._bannerBin; if (!b || !b.visible || b.get_n_children() === 0 || b.opacity === 0) throw new Error('no banner'); const [x, y] = b.get_transformed_position(); const [w, h] = b.get_transformed_size(); [x, y, w, h].map(Math.round).join(' ')" | grep .
}
double_click_at "$ix" "$iy"
wait_for 5 panel_x_is $in_x || fail "a double click on the tray icon did not slide the panel in (x = $(panel_x))"
as_user notify-send -a 测试 "一条通知" "面板滑入时也能看到"
wait_for 5 banner_rect >/dev/null || fail "GNOME Shell showed no banner for the notice"
read -r bx by bw bh <<<"$(banner_rect)"
panel_x_is $in_x || fail "the notice slid the panel out (x = $(panel_x))"
sleep 0.5  # the banner's slide down
as_user gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
  --method org.gnome.Shell.Screenshot.Screenshot false false "$session_home/notice.png" >/dev/null ||
  fail "GNOME Shell took no screenshot"
mkdir -p "$VANTOR_ARTIFACTS"
cp "$session_home/notice.png" "$VANTOR_ARTIFACTS/gnome-wayland-notice.png"
read -r bx by bw bh <<<"$(banner_rect)"
# Where the banner and the panel overlap, the banner (dark, GNOME's shell theme) is drawn, not the
# panel's light card: the first pixels of the panel's side (the banner's box ends in a rounded corner
# and a shadow).
if [ $((bx + bw)) -gt $((in_x + 8)) ]; then
  brightness=$(convert "$session_home/notice.png" -crop "4x$((bh / 2))+$in_x+$((by + bh / 4))" \
    -colorspace gray -format '%[fx:mean]' info:)
  awk -v b="$brightness" 'BEGIN { exit !(b < 0.4) }' ||
    fail "the panel covers the notice at $bx,$by (${bw}x$bh): where they overlap the screen has mean brightness $brightness"
fi
click_at $target_x $target_y
wait_for 5 panel_x_is $parked_x || fail "a click into the Wayland window did not slide the panel out after the notice"
echo "3. a notice while the panel was in stood at $bx,$by (${bw}x$bh), drawn above the panel (screenshot: $VANTOR_ARTIFACTS/gnome-wayland-notice.png)"

# ---- 4. The extension off ----
kill "$panel_pid"
wait_exit "$panel_pid" 10
[ "$exit_code" != timeout ] || fail "the panel did not end on SIGTERM"
as_user gnome-extensions disable vantor-focus@vantor-desktop-tool || fail "gnome-extensions could not switch the extension off"
off_line='vantor-focus@vantor-desktop-tool 未启用'
# notices_with TEXT: how many notices GNOME Shell holds whose text has TEXT.
notices_with() {
  shell_eval "imports.ui.main.messageTray.getSources().flatMap(s => s.notifications).filter(n => (n.bannerBodyText || '').includes('$1') || (n.title || '').includes('$1')).length"
}
start_the_panel
wait_for 10 grep -q "$off_line" "$work/log.log" ||
  fail "with the extension off the panel did not say so; log: $(grep -E 'GNOME|Wayland' "$work/log.log" | tail -n 2)"
grep -q 'gnome-extensions enable vantor-focus@vantor-desktop-tool' "$work/log.log" || fail "log.log does not say how to switch the extension on"
wait_for 10 eval '[ "$(notices_with gnome-extensions)" -ge 1 ]' || fail "no notice says that the extension is off"
sleep 1
[ "$(notices_with gnome-extensions)" = 1 ] || fail "the notice that the extension is off came $(notices_with gnome-extensions) times"
[ "$(grep -c "$off_line" "$work/log.log")" = 1 ] || fail "log.log says more than once that the extension is off"
echo "4. with the extension off the panel said so once in log.log and once in a notice, with gnome-extensions enable"

# ---- 5. QT_QPA_PLATFORM=wayland in the environment ----
kill "$panel_pid"
wait_exit "$panel_pid" 10
# The ended panel's icon gone first: the new one comes where it stays.
ended_pid=$panel_pid
icon_gone() { ! icon_point "$ended_pid" >/dev/null; }
wait_for 15 icon_gone || fail "the icon of the panel that ended stays in the top bar"
as_user gnome-extensions enable vantor-focus@vantor-desktop-tool || fail "gnome-extensions could not switch the extension on"
start_the_panel QT_QPA_PLATFORM=wayland
wait_for 10 panel_x_is $parked_x || fail "with QT_QPA_PLATFORM=wayland the panel is not parked beyond the right edge (geometry: $(panel_geometry))"

wait_for 10 grep -q 'QT_QPA_PLATFORM=wayland' "$work/log.log" || fail "log.log does not say that QT_QPA_PLATFORM=wayland was set aside"
wait_for 20 icon_point >/dev/null || fail "no tray icon with QT_QPA_PLATFORM=wayland"
read -r ix iy <<<"$(icon_point)"
double_click_at "$ix" "$iy"
wait_for 5 panel_x_is $in_x || fail "with QT_QPA_PLATFORM=wayland the tray icon did not dock the panel at the right edge (x = $(panel_x))"
read -r _ y _ h <<<"$(panel_geometry)"
[ $((y + h)) = $height ] || fail "with QT_QPA_PLATFORM=wayland the slid-in panel does not reach the output's foot ($(panel_geometry))"
sleep 0.3
click_at $target_x $target_y
wait_for 5 panel_x_is $parked_x || fail "with QT_QPA_PLATFORM=wayland a click into the Wayland window did not slide the panel out"
[ "$(grep -c 'QT_QPA_PLATFORM=wayland' "$work/log.log")" = 1 ] || fail "log.log says more than once that the platform was set aside"
echo "5. with QT_QPA_PLATFORM=wayland the panel ran through XWayland (said once), docked right and slid out on a click elsewhere"
echo "the run took $(( ($(date +%s%N) - started) / 1000000 )) ms from the session's start"
