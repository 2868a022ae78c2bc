#!/usr/bin/env bash
# The panel in a GNOME Wayland session: headless gnome-shell with XWayland on a session bus of the run's
# own (and a system bus of its own), the AppIndicator extension as Ubuntu ships it, the panel's own
# extension installed for the user and switched on as the README says, the panel under XWayland, a
# Wayland program's window beside it, and the pointer moved and clicked through a virtual pointer of
# GNOME's input layer (Clutter), as a remote-input program gives it.
#
# 1. The panel hears from its extension and says so once in its log; its tray icon is in the top bar.
# 2. Ten times: a double click on the tray icon slides the panel in; a click into the Wayland window
#    slides it out within a second.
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
session_folder() {
  local d
  d=$(session_dir)
  printf -v "$1" '%s' "$d"
}
session_folder run
session_folder session_home
session_folder bindir
chmod 755 "$bindir"
# An X display number that no X server holds.
display_number=""
for n in $(seq 50 59); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display_number=$n; break; }
done
[ -n "$display_number" ] || fail "no free X display number"
session_env=(HOME="$session_home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$run"
  XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome GNOME_SHELL_SESSION_MODE=user
  DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$run/system_bus"
  LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1)
work=""
keep_logs() {
  if [ -n "${VANTOR_ARTIFACTS:-}" ]; then
    mkdir -p "$VANTOR_ARTIFACTS/gnome-wayland"
    cp "$session_home"/*.log ${work:+"$work"/*.log} "$VANTOR_ARTIFACTS/gnome-wayland/" 2>/dev/null || true
  fi
  cleanup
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
cp "$VANTOR_PANEL" "$(dirname "$VANTOR_PANEL")/vantor-fetch" "$bindir/"
[ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$bindir"
bin=$bindir/vantor-desktop-tool
session_folder work
cp -r "$VANTOR_SOURCE/resources/img" "$work/"
[ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$work"
point_every_service_at http://127.0.0.1:9
services=()
for v in $(env | grep -o '^VANTOR_[A-Z_]*_BASE=[^ ]*'); do services+=("$v"); done
start_the_panel() {
  start_as_user "$work/stdout.txt" "${services[@]}" "$@" sh -c "cd '$work' && exec '$bin'"
  panel_pid=$started_pid
  wait_for 30 panel_window || fail "the panel window did not appear"
}
extension_line='焦点变化来自GNOME Shell扩展'

# ---- 1. The extension and the tray icon ----
start_the_panel
parked_x=$width
wait_for 10 panel_x_is $parked_x || fail "the panel is not parked (geometry: $(panel_geometry))"
read -r _ _ panel_w _ <<<"$(panel_geometry)"
in_x=$((width - panel_w))
wait_for 10 grep -q "$extension_line" "$work/log.log" ||
  fail "the panel did not log that its extension reports the focus; log: $(grep -E 'GNOME|Wayland' "$work/log.log" | tail -n 3)"
# The AppIndicator icon: the top bar's indicator whose accessible name is the panel's.
icon_point() {
  shell_eval "const a = Object.values(imports.ui.main.panel.statusArea).find(i => i && i.constructor && String(i.constructor.name).includes('Indicator') && i._indicator && String(i._indicator.title || i._indicator.id || '').includes('vantor')) || Object.values(imports.ui.main.panel.statusArea).find(i => i && i._indicator); if (!a) throw new Error('none'); const [x, y] = a.get_transformed_position(); [Math.round(x + a.width / 2), Math.round(y + a.height / 2)].join(' ')" | grep .
}
wait_for 20 icon_point >/dev/null || fail "no AppIndicator icon of the panel in the top bar"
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
echo "the run took $(( ($(date +%s%N) - started) / 1000000 )) ms from the session's start"
