#!/usr/bin/env bash
# The desktop's own shortcut through KDE's portal: headless kwin_wayland with XWayland, KWin's global
# shortcut service, xdg-desktop-portal and its KDE backend on a session bus of the run's own, the
# panel under XWayland as in a Plasma Wayland session.
#
# 1. The panel binds toggle-panel through the portal and says once in its log that the desktop has
#    the hotkey; KDE holds it with Alt+1 as its key.
# 2. The shortcut, pressed the way KDE's shortcut settings try one (kglobalaccel's invokeShortcut: a
#    headless KWin has no keyboard to type on), slides the panel in, and again out: the panel's place
#    read from XWayland, what KWin shows there through KWin's own screenshot interface.
# 3. The panel started again gets the same shortcut, still with its key, and it still slides the panel.
#
# Needs kwin-wayland, xdg-desktop-portal and xdg-desktop-portal-kde (scripts/install-deps.sh installs
# them); without them the run is skipped (exit code 77). Environment: VANTOR_PANEL, VANTOR_SOURCE,
# VANTOR_ARTIFACTS, KWIN_SCREENSHOT (set by ctest).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"
wayland_user=vantor-kde
width=1280 height=800

skip() {
  echo "SKIP: $* (apt-get install kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde)"
  exit 77
}
kwin=$(command -v kwin_wayland) && [ -x "$kwin" ] && [ -f "$kwin" ] || skip "kwin_wayland is not installed"
portal=/usr/libexec/xdg-desktop-portal
[ -x "$portal" ] || skip "xdg-desktop-portal is not installed"
# KDE's backend, where its D-Bus service file says it is.
portal_kde=$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.freedesktop.impl.portal.desktop.kde.service 2>/dev/null)
[ -n "$portal_kde" ] && [ -x "$portal_kde" ] || skip "the KDE portal (xdg-desktop-portal-kde) is not installed"

# KWin refuses to run as root, like sway: everything of the session runs as a user of its own.
ensure_session_user
session_folders
session_env=(HOME="$session_home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$run"
  XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE WAYLAND_DISPLAY=wayland-kwin
  DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus")
# The session's logs are kept in the artifacts folder, for a run that fails.
work=""
keep_logs() {
  keep_session_logs kde-portal
  cleanup
}
trap keep_logs EXIT
start_as_user /dev/null dbus-daemon --session --nofork --address="unix:path=$run/bus"
wait_for 10 test -S "$run/bus" || fail "the session bus did not start"

# The installed kwin_wayland carries file capabilities, which an unprivileged user may not take up;
# a copy without them runs (its name must still end in kwin_wayland).
cp "$kwin" "$bindir/kwin_wayland"
# KWin starts the programs named after its options once XWayland is up, with XWayland's DISPLAY.
printf '#!/bin/sh\nprintenv DISPLAY > "%s/display"\n' "$session_home" >"$bindir/say-display"
chmod 755 "$bindir/say-display"
[ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$bindir"
# KWin's screenshot interface answers the programs whose menu entry lists it, as KDE's screenshot tool's
# does: the test's screenshot helper gets one.
cp "$KWIN_SCREENSHOT" "$bindir/"
mkdir -p "$session_home/.local/share/applications"
printf '[Desktop Entry]\nType=Application\nName=kwin_screenshot\nExec=%s\nNoDisplay=true\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n' \
  "$bindir/kwin_screenshot" >"$session_home/.local/share/applications/kwin_screenshot.desktop"
[ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$session_home/.local"
start_kwin_with_portals

# What KWin shows: kwin_screenshot_of FILE X Y W H; colours_in X Y W H: how many colours it shows there.
kwin_screenshot_of() { as_user "$bindir/kwin_screenshot" "$2" "$3" "$4" "$5" "$1"; }
colours_in() {
  local shot=$session_home/area.png
  kwin_screenshot_of "$shot" "$@" && convert "$shot" -format '%k' info:
}
shows_panel() { [ "$(colours_in "${strip[@]}")" -gt 50 ]; }
shows_nothing() { [ "$(colours_in "${strip[@]}")" -le 2 ]; }

# The panel, as the session's user, with every service pointed where nothing answers: the run is about
# the shortcut.
prepare_session_panel
bound_line='全局快捷键由桌面提供'
bound_count_is() { [ "$(grep -c "$bound_line" "$work/log.log" 2>/dev/null)" = "$1" ]; }

# ---- 1. The shortcut bound through the portal ----
start_the_panel
parked_x=$width
wait_for 10 panel_x_is $parked_x || fail "the panel is not parked (geometry: $(panel_geometry))"
read -r _ _ panel_w _ <<<"$(panel_geometry)"
in_x=$((width - panel_w))
wait_for 20 bound_count_is 1 ||
  fail "the panel did not log that the desktop has its shortcut; log: $(grep -E '快捷键|Wayland' "$work/log.log" | tail -n 3); portal: $(tail -n 5 "$session_home/portal-kde.log")"
grep -q '桌面没有提供全局快捷键' "$work/log.log" && fail "the log also says that the desktop has no shortcut for the panel"
# KDE binds the shortcut with the session; its BindShortcuts would open System Settings at every start.
grep -q 'kcm_keys' "$session_home/portal-kde.log" &&
  fail "the KDE portal was asked to open System Settings' shortcut page: $(grep -m1 kcm_keys "$session_home/portal-kde.log")"

# shortcut_groups: the groups KDE keeps shortcuts in that have toggle-panel, one a line.
shortcut_groups() {
  local node
  for node in $(bus_call org.kde.kglobalaccel /component org.freedesktop.DBus.Introspectable.Introspect |
    grep -o '<node name="[^"]*"' | cut -d'"' -f2); do
    if bus_call org.kde.kglobalaccel "/component/$node" org.kde.kglobalaccel.Component.shortcutNames |
      grep -F '"toggle-panel"' >/dev/null; then
      echo "$node"
    fi
  done
}
# group_keys GROUP: the keys the shortcut has now, then the keys it asked for, as KDE's key codes
# (Alt+1 is Qt's ALT modifier 0x08000000 plus the key 0x31: 134217777; 0 is none).
group_keys() {
  bus_call org.kde.kglobalaccel "/component/$1" org.kde.kglobalaccel.Component.allShortcutInfos |
    grep -o 'int32 [0-9-]*' | awk '{print $2}' | tr '\n' ' ' | sed 's/ $//'
}
alt_1=134217777
group=$(shortcut_groups)
[ -n "$group" ] || fail "KDE has no group with the shortcut toggle-panel"
[ "$(echo "$group" | wc -l)" = 1 ] || fail "KDE has more than one group with toggle-panel: $(echo $group)"
keys=$(group_keys "$group")
[ "$keys" = "$alt_1 $alt_1" ] || fail "KDE's shortcut toggle-panel (group $group) has the keys '$keys', not Alt+1 ($alt_1)"
echo "1. the portal bound toggle-panel: KDE's group $group holds it with Alt+1; the log says so once"

# ---- 2. The shortcut slides the panel in and out ----
press_shortcut() { bus_call org.kde.kglobalaccel "/component/$group" org.kde.kglobalaccel.Component.invokeShortcut string:toggle-panel >/dev/null; }
# Where the slid-in panel is, on KWin's output: nothing is shown there while the panel is parked.
strip=($in_x 0 $panel_w $height)
shows_nothing || fail "KWin shows something where the panel comes in ($(colours_in "${strip[@]}" 2>&1) colours)"
press_shortcut
wait_for 5 panel_x_is $in_x || fail "the shortcut did not slide the panel in (x = $(panel_x))"
wait_for 5 shows_panel || fail "KWin does not show the slid-in panel ($(colours_in "${strip[@]}") colours there)"
kwin_screenshot_of "$session_home/output.png" 0 0 $width $height
mkdir -p "$VANTOR_ARTIFACTS"
cp "$session_home/output.png" "$VANTOR_ARTIFACTS/kde-portal.png"
press_shortcut
wait_for 5 panel_x_is $parked_x || fail "the shortcut did not slide the panel out again (x = $(panel_x))"
wait_for 5 shows_nothing || fail "KWin still shows the panel after it slid out ($(colours_in "${strip[@]}") colours)"
echo "2. the shortcut slid the panel in to x = $in_x, shown by KWin there, and out to x = $parked_x (screenshot: $VANTOR_ARTIFACTS/kde-portal.png)"

# ---- 3. Started again, the panel has the same shortcut with its key ----
kill "$panel_pid"
wait_exit "$panel_pid" 10
[ "$exit_code" != timeout ] || fail "the panel did not end on SIGTERM"
start_the_panel
wait_for 20 bound_count_is 2 || fail "the panel started again did not log that the desktop has its shortcut"
groups=$(shortcut_groups)
[ "$groups" = "$group" ] || fail "after the second start KDE has these groups with toggle-panel: $(echo $groups) (the first start's was $group)"
keys=$(group_keys "$group")
[ "$keys" = "$alt_1 $alt_1" ] || fail "after the second start the shortcut has the keys '$keys', not Alt+1 ($alt_1)"
wait_for 10 panel_x_is $parked_x || fail "the panel started again is not parked (x = $(panel_x))"
press_shortcut
wait_for 5 panel_x_is $in_x || fail "after the second start the shortcut did not slide the panel in (x = $(panel_x))"
wait_for 5 shows_panel || fail "KWin does not show the panel slid in after the second start"
echo "3. started again, the panel has the same group $group with Alt+1, and the shortcut slid it in"
