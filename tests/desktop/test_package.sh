#!/usr/bin/env bash
# The Debian package as a user gets it. scripts/package.sh builds it from the existing build folder;
# its fields, its file list, its menu and autostart entries and lintian are checked. Then it is unpacked
# with dpkg -x into a temporary root (an unusual prefix, as the program finds its pictures beside its
# binary) and started from its menu entry's Exec line in a fresh home folder, under Xvfb and icewm:
# the panel window appears, its tray icon and its weather icons are drawn, and it works in
# ~/.local/share/vantor-desktop-tool, writing nothing else into the home folder.
# Environment: VANTOR_BUILD, VANTOR_SOURCE, VANTOR_VERSION, FIXTURE_SERVER, SELECTION_OWNER (set by ctest).
source "$(dirname "$0")/lib.sh"
name=vantor-desktop-tool

# ---- The package ----
out=$(new_temp_dir)
VANTOR_BUILD_DIR=$VANTOR_BUILD "$VANTOR_SOURCE/scripts/package.sh" "$out" >"$out/package.txt" 2>&1 ||
  { cat "$out/package.txt" >&2; fail "scripts/package.sh failed"; }
deb=$out/${name}_${VANTOR_VERSION}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") in the output folder: $(ls "$out")"
[ "$(tail -n 1 "$out/package.txt")" = "$deb" ] || fail "scripts/package.sh did not print the package's path"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package) $(field Version) $(field Architecture)" = "$name $VANTOR_VERSION $(dpkg --print-architecture)" ] ||
  fail "control fields: $(field Package) $(field Version) $(field Architecture)"
depends=$(field Depends)
for needed in libqt5widgets5 libcurl4 libxml2 libxtst6 libxss1 fonts-noto-cjk qttranslations5-l10n qt5-image-formats-plugins; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
echo "package $(basename "$deb"); Depends: $depends"

files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
expected=(
  /usr/bin/$name
  /usr/libexec/$name/vantor-fetch
  /usr/share/$name/img/icon/icon.ico
  /usr/share/$name/img/weather/black80.png
  /usr/share/$name/img/weather/blue80.png
  /usr/share/$name/img/weather/blue80_1_1.png
  /usr/share/$name/autostart/$name.desktop
  /usr/share/applications/$name.desktop
  /usr/share/metainfo/invalid.vantor_desktop_tool.VantorDesktopTool.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/$name.svg
  /usr/share/man/man1/$name.1.gz
  /usr/share/man/zh_CN/man1/$name.1.gz
  /usr/share/doc/$name/copyright
  /usr/share/doc/$name/changelog.gz
  /usr/share/doc/$name/README.md
  /usr/share/doc/$name/services.md
  /usr/share/gnome-shell/extensions/vantor-focus@$name/metadata.json
  /usr/share/gnome-shell/extensions/vantor-focus@$name/extension.js
)
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$name.png"); done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$files" || fail "the package lacks $f"
done
# Nothing outside /usr, and nothing that starts by itself at login.
outside=$(grep -v '^/usr/' <<<"$files" || true)
[ -z "$outside" ] || fail "the package installs outside /usr: $outside"
echo "file list: the binary, its fetch helper, its pictures, the entries, ${#sizes[@]} PNG icons and the SVG, manual, copyright, changelog, README and services.md"

root=$(new_temp_dir)
dpkg -x "$deb" "$root"
# The GNOME Shell extension is of the kind this GNOME loads: Debian 12's 43 takes the imports kind,
# and its metadata names it for that version.
extension=$root/usr/share/gnome-shell/extensions/vantor-focus@$name
shell_version=$(gnome-shell --version 2>/dev/null | grep -o '[0-9][0-9]*' | head -n 1)
shell_version=${shell_version:-43}
python3 -c 'import json, sys; m = json.load(open(sys.argv[1])); sys.exit(not (m["uuid"] == sys.argv[2] and sys.argv[3] in m["shell-version"]))' \
  "$extension/metadata.json" "vantor-focus@$name" "$shell_version" ||
  fail "the extension's metadata does not name it for this GNOME: $(cat "$extension/metadata.json")"
grep -q '^function init' "$extension/extension.js" || [ "$shell_version" -ge 45 ] ||
  fail "the extension is not of the imports kind that GNOME 43 and 44 load"
for binary in "$root/usr/bin/$name" "$root/usr/libexec/$name/vantor-fetch"; do
  file "$binary" | grep -q ', stripped' || fail "a program is not stripped: $(file "$binary")"
done
for size in "${sizes[@]}"; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$name.png
  [ "$(identify -format '%wx%h %[channels]' "$png")" = "${size}x${size} srgba" ] ||
    fail "the ${size}x${size} icon is $(identify -format '%wx%h %[channels]' "$png")"
done
echo "icons: each PNG has its size and an alpha channel"

menu_entry=$root/usr/share/applications/$name.desktop
autostart_entry=$root/usr/share/$name/autostart/$name.desktop
for entry in "$menu_entry" "$autostart_entry"; do
  desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
done
for key in 'Name=Vantor的桌面工具' 'Name\[zh_CN\]=.+' 'Comment=.+' "Icon=$name" 'Categories=.+' 'StartupNotify=false'; do
  grep -Eqx "$key" "$menu_entry" || fail "the menu entry has no line $key"
done
exec_line=$(sed -n 's/^Exec=//p' "$menu_entry")
[ "$(sed -n 's/^Exec=//p' "$autostart_entry")" = "$exec_line" ] || fail "the autostart entry runs something else"
echo "menu and autostart entries valid; Exec=$exec_line"

lintian --fail-on error,warning "$deb" >"$out/lintian.txt" 2>&1 ||
  { cat "$out/lintian.txt" >&2; fail "lintian found errors or warnings"; }
echo "lintian: no errors, no warnings"

# ---- The unpacked program, started from its menu entry in a fresh home folder ----
start_fixture_server "$FIXTURE_SERVER"
start_session_bus
start_display 1920 1080
start_wm icewm
home=$(new_temp_dir)/home
mkdir -p "$home"
logs=$(new_temp_dir)
# shellcheck disable=SC2086 # the Exec line is a command line
(cd "$home" && exec env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME="$home" \
  PATH="$root/usr/bin:$PATH" $exec_line >"$logs/stdout.txt" 2>"$logs/stderr.txt") &
panel_pid=$!
pids+=($panel_pid)
wait_for 20 panel_window || fail "the panel window did not appear ($(head -c 300 "$logs/stderr.txt"))"
wait_for 5 tray_icon_docked || fail "the tray icon is not docked"
wait_for 5 tray_icon_drawn || fail "the tray icon is not drawn"
wait_for 3 panel_x_is 1920 || fail "the panel is not parked (x = $(panel_x))"
echo "started from the menu entry: panel parked, tray icon drawn"

# Today's weather icon, cut from the unpacked icon sheets, is a picture, not the bare card.
click_tray_icon
wait_for 2 panel_x_is 1520 || fail "a tray click did not slide the panel in"
sleep 0.3
icon_colours=$(import -window root -crop 51x51+$((1520 + 50))+114 -format '%k' info:)
[ "$icon_colours" -gt 40 ] || fail "today's weather icon is not drawn ($icon_colours colours)"
echo "weather icon drawn ($icon_colours colours)"

data=$home/.local/share/$name
wait_for 5 grep -q 'Vantor的桌面工具V2.1.1启动完成' "$data/log.log" || fail "no log.log in $data"
[ -d "$data/config" ] || fail "no config/ in $data"
[ -f "$data/config/city_setting.json" ] || fail "the settings files are not in $data/config"
xdotool key alt+1
wait_for 2 panel_x_is 1920 || fail "Alt+1 did not slide the panel out"
quit_from_tray_menu
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code'"
# Besides its data folder, only the private folder of the one-panel lock (no runtime folder here), which
# the lock and the socket have left by now.
written=$(cd "$home" && find . -mindepth 1 | grep -vx -e './.local' -e './.local/share' -e "./.local/share/$name" \
  -e "./.local/share/$name/.*" -e './.cache' -e "./.cache/$name" || true)
[ -z "$written" ] || fail "written into the home folder: $written"
echo "log.log and config/ in ~/.local/share/$name; nothing else in the home folder"
