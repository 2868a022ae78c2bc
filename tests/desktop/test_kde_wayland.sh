#!/usr/bin/env bash
# The panel in a KDE Plasma Wayland session: headless kwin_wayland with XWayland, KWin's global shortcut
# service, xdg-desktop-portal and its KDE backend on a session bus of the run's own, the panel under
# XWayland as Plasma's launcher starts it, plasmashell's bar and tray, a Wayland program's window
# beside it, and the pointer moved and clicked through KWin's fake-input protocol, as a remote-input
# program gives it.
#
# 1. At start the panel hands KWin a script of its own and says so once in its log; the first click
#    on its icon in Plasma's tray slides it in, the second out.
# 2. Ten times: the desktop's shortcut slides the panel in; a click into the Wayland window slides it
#    out within a second (KWin's script reports the window that became active).
# 3. A click on the slid-in panel works and keeps it in; a notice while it is in stands left of it,
#    whole (Plasma puts it at the bottom right, where the panel stands).
# 4. With QT_QPA_PLATFORM=wayland in the environment, the panel still runs through XWayland, says so
#    once, parks beyond the right edge and docks right there; its end unloads the script from KWin.
# 5. A scale of 125 % set while the panel runs (kscreen-doctor): the panel says once that a restart
#    shows it (Qt 5 reads the scale at start).
#
# Without kwin-wayland, the portals or Plasma's fake-input protocol the session cannot start: the run
# is skipped (exit code 77). Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_ARTIFACTS, KWIN_SCREENSHOT,
# KWIN_FAKE_INPUT, TYPING_TARGET (set by ctest).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"
wayland_user=vantor-kde
width=1280 height=800

skip() {
  echo "SKIP: $* (apt-get install kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde plasma-wayland-protocols)"
  exit 77
}
kwin=$(command -v kwin_wayland) && [ -x "$kwin" ] && [ -f "$kwin" ] || skip "kwin_wayland is not installed"
portal=/usr/libexec/xdg-desktop-portal
[ -x "$portal" ] || skip "xdg-desktop-portal is not installed"
portal_kde=$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.freedesktop.impl.portal.desktop.kde.service 2>/dev/null)
[ -n "$portal_kde" ] && [ -x "$portal_kde" ] || skip "the KDE portal (xdg-desktop-portal-kde) is not installed"
[ -n "${KWIN_FAKE_INPUT:-}" ] && [ -x "$KWIN_FAKE_INPUT" ] || skip "no fake-input client was built (Plasma's Wayland protocols missing)"

# KWin refuses to run as root: everything of the session runs as a user of its own.
ensure_session_user
session_folders
session_env=(HOME="$session_home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$run"
  XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
  WAYLAND_DISPLAY=wayland-kwin DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus")
work=""
keep_logs() {
  keep_session_logs kde-wayland
  cleanup
}
trap keep_logs EXIT
started=$(date +%s%N)
start_as_user /dev/null dbus-daemon --session --nofork --address="unix:path=$run/bus"
wait_for 10 test -S "$run/bus" || fail "the session bus did not start"

# The installed kwin_wayland carries file capabilities, which an unprivileged user may not take up;
# a copy without them runs (its name must still end in kwin_wayland).
cp "$kwin" "$bindir/kwin_wayland"
printf '#!/bin/sh\nprintenv DISPLAY > "%s/display"\n' "$session_home" >"$bindir/say-display"
chmod 755 "$bindir/say-display"
cp "$KWIN_SCREENSHOT" "$KWIN_FAKE_INPUT" "$TYPING_TARGET" "$bindir/"
# KWin lets the screenshot helper and the input helper use its restricted interfaces, as their menu
# entries ask.
mkdir -p "$session_home/.local/share/applications"
printf '[Desktop Entry]\nType=Application\nName=kwin_screenshot\nExec=%s\nNoDisplay=true\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n' \
  "$bindir/kwin_screenshot" >"$session_home/.local/share/applications/kwin_screenshot.desktop"
printf '[Desktop Entry]\nType=Application\nName=kwin_fake_input\nExec=%s\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n' \
  "$bindir/kwin_fake_input" >"$session_home/.local/share/applications/kwin_fake_input.desktop"
[ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$bindir" "$session_home/.local"
start_kwin_with_portals
echo "the session is up after $(( ($(date +%s%N) - started) / 1000000 )) ms"

kwin_screenshot_of() { as_user "$bindir/kwin_screenshot" "$2" "$3" "$4" "$5" "$1"; }
pointer() { as_user "$bindir/kwin_fake_input" "$@"; }
click_at() { pointer move "$1" "$2" click 272; }

# The Wayland window: a light line edit on KWin's black output; where KWin placed it is read from
# what KWin shows.
cat >"$session_home/light.qss" <<'QSS'
QLineEdit { background: #f0f0f0; color: black; }
QSS
[ "$(id -u)" != 0 ] || chown "$wayland_user:" "$session_home/light.qss"
typed=$session_home/typed.txt
start_as_user "$session_home/target.log" QT_QPA_PLATFORM=wayland "$bindir/typing_target" "$typed" -stylesheet "$session_home/light.qss"
# light_box FILE: "X Y W H" of what is not black in a screenshot of the whole output.
light_box() {
  convert "$1" -fuzz 20% -fill black -opaque black -trim -format '%X %Y %w %h' info: 2>/dev/null | tr -d '+'
}
target_box() {
  kwin_screenshot_of "$session_home/output.png" 0 0 $width $height || return 1
  read -r tx ty tw th <<<"$(light_box "$session_home/output.png")"
  [ -n "$tw" ] && [ "$tw" -gt 100 ] && [ "$tw" -lt $width ]
}
wait_for 15 target_box || fail "the Wayland window did not show ($(tail -n 3 "$session_home/target.log"))"
target_x=$((tx + tw / 2)) target_y=$((ty + th / 2))
echo "the Wayland window stands at $tx,$ty (${tw}x$th)"
click_at $target_x $target_y

# Plasma's shell with its bar and tray (kded5 holds the tray's watcher), as a Plasma session starts it.
start_as_user "$session_home/kded.log" kded5
start_as_user "$session_home/plasma.log" QT_QPA_PLATFORM=wayland plasmashell --no-respawn
wait_for 30 bus_has org.kde.StatusNotifierWatcher || fail "kded5 started no tray watcher ($(tail -n 3 "$session_home/kded.log"))"
wait_for 30 bus_has org.freedesktop.Notifications || fail "plasmashell did not start ($(tail -n 3 "$session_home/plasma.log"))"
sleep 2  # the bar drawn
bar_h=44
kwin_screenshot_of "$session_home/bar-before.png" 0 0 $width $height

# The panel as Plasma's launcher starts it, every service pointed where nothing answers.
prepare_session_panel
script_line='焦点变化来自KWin脚本'
script_loaded() {
  bus_call org.kde.KWin /Scripting org.kde.kwin.Scripting.isScriptLoaded string:vantor-desktop-tool-focus | grep -q 'boolean true'
}

# ---- 1. The script ----
start_the_panel
parked_x=$width
wait_for 10 panel_x_is $parked_x || fail "the panel is not parked (geometry: $(panel_geometry))"
read -r _ _ panel_w _ <<<"$(panel_geometry)"
in_x=$((width - panel_w))
wait_for 10 grep -q "$script_line" "$work/log.log" ||
  fail "the panel did not log that KWin reports the focus; log: $(grep -E 'KWin|Wayland' "$work/log.log" | tail -n 3)"
script_loaded || fail "KWin does not have the panel's script loaded"
# The tray icon: what is new in the bar's tray (left of the clock) once the panel runs; the icons
# after it stay where they were, so the leftmost of what changed is its place.
icon_box() {
  kwin_screenshot_of "$session_home/bar-after.png" 0 0 $width $height || return 1
  read -r ix _ iw _ <<<"$(convert "$session_home/bar-before.png" "$session_home/bar-after.png" -compose difference -composite \
    -crop $((width / 2 - 130))x$bar_h+$((width / 2))+$((height - bar_h)) +repage -colorspace gray -threshold 15% -trim \
    -format '%X %Y %w %h' info: 2>/dev/null | tr -d '+')"
  [ -n "$iw" ] && [ "$iw" -gt 8 ] && [ "$iw" -lt 200 ]
}
wait_for 15 icon_box || fail "no tray icon of the panel in Plasma's bar"
ix=$((width / 2 + ix + 11)) iy=$((height - bar_h / 2))
click_at $ix $iy
wait_for 5 panel_x_is $in_x || fail "the first click on the tray icon at $ix,$iy did not slide the panel in (x = $(panel_x))"
sleep 0.6
click_at $ix $iy
wait_for 5 panel_x_is $parked_x || fail "a second click on the tray icon did not slide the panel out (x = $(panel_x))"
echo "1b. the first click on the tray icon at $ix,$iy slid the panel in, the second out"
wait_for 20 grep -q '全局快捷键由桌面提供' "$work/log.log" || fail "the panel did not bind its shortcut through the portal"
echo "1. KWin runs the panel's script; the log says so"

# ---- 2. In by the shortcut, out by a click into the Wayland window, ten times ----
group=""
for node in $(bus_call org.kde.kglobalaccel /component org.freedesktop.DBus.Introspectable.Introspect |
  grep -o '<node name="[^"]*"' | cut -d'"' -f2); do
  bus_call org.kde.kglobalaccel "/component/$node" org.kde.kglobalaccel.Component.shortcutNames |
    grep -F '"toggle-panel"' >/dev/null && group=$node
done
[ -n "$group" ] || fail "KDE has no group with the shortcut toggle-panel"
press_shortcut() { bus_call org.kde.kglobalaccel "/component/$group" org.kde.kglobalaccel.Component.invokeShortcut string:toggle-panel >/dev/null; }
out_times=()
for cycle in 1 2 3 4 5 6 7 8 9 10; do
  press_shortcut
  wait_for 5 panel_x_is $in_x || fail "cycle $cycle: the shortcut did not slide the panel in (x = $(panel_x))"
  clicked=$(date +%s%N)
  click_at $target_x $target_y
  wait_for 5 panel_x_is $parked_x || fail "cycle $cycle: a click into the Wayland window did not slide the panel out (x = $(panel_x)); log: $(tail -n 2 "$work/log.log")"
  ms=$(( ($(date +%s%N) - clicked) / 1000000 ))
  out_times+=($ms)
  [ "$ms" -le 1000 ] || fail "cycle $cycle: the panel was out only $ms ms after the click"
done
echo "2. ten times in by the shortcut and out by a click into the Wayland window; out after (ms): ${out_times[*]}"

# ---- 3. A click on the panel keeps it in ----
press_shortcut
wait_for 5 panel_x_is $in_x || fail "the shortcut did not slide the panel in (x = $(panel_x))"
sleep 0.6  # the slide's end
click_at $((in_x + 200)) 60  # the clock
sleep 1
panel_x_is $in_x || fail "a click on the panel slid it out (x = $(panel_x))"
kwin_screenshot_of "$session_home/panel-in.png" 0 0 $width $height
mkdir -p "$VANTOR_ARTIFACTS"
cp "$session_home/panel-in.png" "$VANTOR_ARTIFACTS/kde-wayland.png"
click_at $target_x $target_y
wait_for 5 panel_x_is $parked_x || fail "a click into the Wayland window did not slide the panel out after a click on it"
echo "3. a click on the panel kept it in; the next into the Wayland window took it out (screenshot: $VANTOR_ARTIFACTS/kde-wayland.png)"
# ---- 3b. A notice while the panel is in ----
# Plasma shows it at the bottom right, where the panel stands: it is seen left of the panel, whole.
press_shortcut
wait_for 5 panel_x_is $in_x || fail "the shortcut did not slide the panel in (x = $(panel_x))"
sleep 0.6
kwin_screenshot_of "$session_home/before-notice.png" 0 0 $width $height
as_user notify-send -a 测试 "一条通知" "面板滑入时也能看到"
notice_box() {
  kwin_screenshot_of "$session_home/notice.png" 0 0 $width $((height - bar_h)) || return 1
  # Left of the panel only: its clock's seconds change too. A notice cut by the panel reaches the
  # panel's edge.
  read -r nx ny nw nh <<<"$(convert "$session_home/before-notice.png" "$session_home/notice.png" -crop ${in_x}x$((height - bar_h))+0+0 \
    +repage -compose difference -composite -colorspace gray -threshold 15% -trim \
    -format '%X %Y %w %h' info: 2>/dev/null | tr -d '+')"
  [ -n "$nw" ] && [ "$nw" -gt 100 ] && [ "$nh" -gt 30 ]
}
wait_for 5 notice_box || fail "no notice came up while the panel was in (or only under it)"
[ $((nx + nw)) -lt $((in_x - 2)) ] || fail "the notice at $nx,$ny (${nw}x$nh) reaches under the panel (x = $in_x)"
panel_x_is $in_x || fail "the notice slid the panel out (x = $(panel_x))"
cp "$session_home/notice.png" "$VANTOR_ARTIFACTS/kde-wayland-notice.png"
click_at $target_x $target_y
wait_for 5 panel_x_is $parked_x || fail "a click into the Wayland window did not slide the panel out after the notice"
echo "3b. a notice while the panel was in stood at $nx,$ny (${nw}x$nh), left of the panel (screenshot: $VANTOR_ARTIFACTS/kde-wayland-notice.png)"
grep -c "$script_line" "$work/log.log" | grep -qx 1 || fail "log.log does not say once that KWin reports the focus"
if grep -q '不是KWin的焦点报告' "$work/log.log"; then
  fail "the panel refused KWin's own reports: $(grep -m1 '不是KWin的焦点报告' "$work/log.log")"
fi

# ---- 4. QT_QPA_PLATFORM=wayland in the environment ----
kill "$panel_pid"
wait_exit "$panel_pid" 10
[ "$exit_code" != timeout ] || fail "the panel did not end on SIGTERM"
script_loaded && fail "the panel's script is still loaded in KWin after its end"
start_the_panel QT_QPA_PLATFORM=wayland
wait_for 10 panel_x_is $parked_x || fail "with QT_QPA_PLATFORM=wayland the panel is not parked beyond the right edge (geometry: $(panel_geometry))"
wait_for 10 grep -q 'QT_QPA_PLATFORM=wayland' "$work/log.log" || fail "log.log does not say that QT_QPA_PLATFORM=wayland was set aside"
bound_twice() { [ "$(grep -c '全局快捷键由桌面提供' "$work/log.log")" = 2 ]; }
wait_for 20 bound_twice || fail "the panel started again did not bind its shortcut"
press_shortcut
wait_for 5 panel_x_is $in_x || fail "with QT_QPA_PLATFORM=wayland the shortcut did not dock the panel at the right edge (x = $(panel_x))"
read -r _ y _ h <<<"$(panel_geometry)"
[ "$y" = 0 ] && [ "$h" = $((height - bar_h)) ] || fail "with QT_QPA_PLATFORM=wayland the slid-in panel does not stand from the top to Plasma's bar ($(panel_geometry))"
click_at $target_x $target_y
wait_for 5 panel_x_is $parked_x || fail "with QT_QPA_PLATFORM=wayland a click into the Wayland window did not slide the panel out"
grep -c 'QT_QPA_PLATFORM=wayland' "$work/log.log" | grep -qx 1 || fail "log.log says more than once that the platform was set aside"
echo "4. with QT_QPA_PLATFORM=wayland the panel ran through XWayland (said once), docked right and slid out on a click elsewhere; its end had unloaded the script"

# ---- 5. A scale changed while the panel runs ----
# Plasma sets the new scale for X11 programs as Xft.dpi, which Qt 5 reads only at start: the panel
# says once, in its log and in a notice, that a restart shows it.
as_user kscreen-doctor output.Virtual-0.scale.1.25 >/dev/null 2>&1 || fail "kscreen-doctor could not set the scale"
wait_for 10 grep -q '显示缩放已改为 120 dpi' "$work/log.log" ||
  fail "the panel did not say that the new scale shows after a restart; Xft.dpi: $(as_user xrdb -query | grep -i dpi)"
sleep 1
[ "$(grep -c '显示缩放已改为' "$work/log.log")" = 1 ] || fail "the panel said more than once that the scale changed"
echo "5. at 125 % the panel said once that a restart shows the new scale (Xft.dpi 120)"
echo "the run took $(( ($(date +%s%N) - started) / 1000000 )) ms from the session's start"
