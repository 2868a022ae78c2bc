# Shared pieces of the desktop runs: a real X server (Xvfb), a real window manager with a taskbar or a
# tray host, the panel in a temporary working directory, and xdotool/xwininfo to drive and read it
# with only what a person does: pointer moves, clicks and keys through XTEST. Source it; every function
# fails the run with a message when something does not happen.
set -euo pipefail

PANEL_TITLE='Vantor的桌面工具V2.1.1'
export LC_ALL=C.UTF-8
pids=()
# Every temporary folder of the run is made inside this one, which the run removes at its end: most
# are made in a command substitution, a subshell, which cannot add them to a list of the run's. Other
# users the run starts programs as may pass through it to folders of theirs, but not list it.
run_temp_dir=$(mktemp -d)
chmod 711 "$run_temp_dir"
temp_dirs=("$run_temp_dir")
wm_pids=()
tray_pid=""

# fail MESSAGE: ends the run; what was on screen is kept in the artifacts folder.
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ] && [ -n "${VANTOR_ARTIFACTS:-}" ]; then
    local shot
    shot="$VANTOR_ARTIFACTS/failed-$(basename "$0" .sh)${wm:+-$wm}.png"
    mkdir -p "$VANTOR_ARTIFACTS" && import -window root "$shot" 2>/dev/null && echo "screen: $shot" >&2
  fi
  exit 1
}

cleanup() {
  # The panel still running ends first, on SIGTERM as at a log-out, while its X server is there: ended
  # together with the server, it may find the server gone first and wait 2 s for that (x_gone).
  if [ -n "${panel_pid:-}" ] && kill "$panel_pid" 2>/dev/null; then wait_exit "$panel_pid" 5; fi
  end_processes "${pids[@]}" "${wm_pids[@]}" $tray_pid
  for d in "${temp_dirs[@]}"; do rm -rf "$d"; done
}

# end_processes PID...: SIGTERM to each, then SIGKILL to those still there after 3 s (xfwm4 has been
# seen to hang for minutes on SIGTERM), and waits for all of them.
end_processes() {
  local p end=$((SECONDS + 3)) left
  for p in "$@"; do kill "$p" 2>/dev/null || true; done
  while [ $SECONDS -lt $end ]; do
    left=0
    for p in "$@"; do kill -0 "$p" 2>/dev/null && left=1; done
    [ $left = 1 ] || break
    sleep 0.05
  done
  for p in "$@"; do kill -KILL "$p" 2>/dev/null || true; done
  for p in "$@"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# new_temp_dir: prints a new temporary directory that the run removes when it ends.
new_temp_dir() { mktemp -d -p "$run_temp_dir"; }

# wait_for SECONDS COMMAND...: retries the command every 50 ms until it succeeds, for SECONDS (whole
# or with a fraction) by the microsecond clock: the shell's SECONDS ticks whole seconds, and a second
# counted by it could end a few milliseconds after the start.
wait_for() {
  local limit=$1
  shift
  local now=${EPOCHREALTIME/./} whole=${limit%.*} fraction=000000
  [[ $limit != *.* ]] || fraction=${limit#*.}000000
  local end=$((now + whole * 1000000 + 10#${fraction:0:6}))
  until "$@" >/dev/null 2>&1; do
    [ "${EPOCHREALTIME/./}" -lt $end ] || return 1
    sleep 0.05
  done
}

# start_display WIDTH HEIGHT: Xvfb on a display number it picks itself, 96 dpi. Sets xvfb_pid.
start_display() {
  local dir
  dir=$(new_temp_dir)
  Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -dpi 96 -nolisten tcp -noreset 3>"$dir/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  pids+=($xvfb_pid)
  wait_for 10 grep -q . "$dir/display" || fail "Xvfb did not report its display"
  export DISPLAY=":$(head -n 1 "$dir/display")"
  # An X11 session, also when the tests are run from a terminal of a Wayland desktop.
  unset WAYLAND_DISPLAY
  export XDG_SESSION_TYPE=x11
  wait_for 10 xdpyinfo || fail "Xvfb did not start on $DISPLAY"
}

# start_session_bus: a D-Bus session bus of the run's own, as every desktop session has one (without it,
# the toolkit's D-Bus library would launch one itself and note it in ~/.dbus).
start_session_bus() {
  local dir
  dir=$(new_temp_dir)
  dbus-daemon --session --nofork --print-address=1 >"$dir/address" 2>/dev/null &
  pids+=($!)
  wait_for 10 grep -q . "$dir/address" || fail "dbus-daemon did not start"
  export DBUS_SESSION_BUS_ADDRESS
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/address")
}

# start_wm NAME [tray|notray]: the window manager, and with "tray" (the default) its tray: icewm's own
# taskbar tray, or trayer along the bottom edge for openbox and xfwm4 (xfwm4 with its compositor on).
start_wm() {
  local name=$1 tray=${2:-tray}
  case "$name" in
    icewm)
      local cfg
      cfg=$(new_temp_dir)
      local systray=1
      [ "$tray" = tray ] || systray=0
      printf 'TaskBarAtTop=0\nShowTaskBar=1\nTaskBarEnableSystemTray=%s\nTaskBarShowClock=0\n' "$systray" >"$cfg/preferences"
      ICEWM_PRIVCFG=$cfg icewm >/dev/null 2>&1 &
      wm_pids+=($!)
      wait_for 10 wm_running || fail "icewm did not start"
      if [ "$tray" = tray ]; then wait_for 10 tray_host_running || fail "icewm showed no system tray"; fi
      ;;
    openbox)
      openbox >/dev/null 2>&1 &
      wm_pids+=($!)
      wait_for 10 wm_running || fail "openbox did not start"
      if [ "$tray" = tray ]; then start_tray; fi
      ;;
    xfwm4)
      # xfwm4 reads its settings through xfconf, over the session bus; without one it does not start.
      [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || start_session_bus
      xfwm4 --compositor=on >/dev/null 2>&1 &
      wm_pids+=($!)
      wait_for 10 wm_running || fail "xfwm4 did not start"
      wait_for 10 compositor_running || fail "xfwm4 started without its compositor"
      if [ "$tray" = tray ]; then start_tray; fi
      ;;
    *) fail "unknown window manager $name" ;;
  esac
}

# stop_wm: ends the window manager and a tray host of its own.
stop_wm() {
  stop_tray
  end_processes "${wm_pids[@]}"
  wm_pids=()
  wait_for 10 wm_gone || fail "the window manager did not end"
}

# start_tray: trayer as the tray host, a dock along the bottom right that reserves its strip.
start_tray() {
  trayer --edge bottom --align right --widthtype pixel --width 200 --heighttype pixel --height 28 \
    --SetDockType true --SetPartialStrut true --transparent false >/dev/null 2>&1 &
  tray_pid=$!
  wait_for 10 tray_host_running || fail "trayer did not start"
}

stop_tray() {
  [ -n "$tray_pid" ] || return 0
  kill "$tray_pid" 2>/dev/null || true
  wait "$tray_pid" 2>/dev/null || true
  tray_pid=""
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep 'window id' >/dev/null; }
wm_gone() { ! xprop -root _NET_SUPPORTING_WM_CHECK | grep 'window id' >/dev/null || ! xwininfo -id "$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{print $NF}')" >/dev/null 2>&1; }
# The helper selection_owner (built with the tests, path in $SELECTION_OWNER) reads who owns a selection.
compositor_running() { "$SELECTION_OWNER" _NET_WM_CM_S0; }
tray_host_running() { "$SELECTION_OWNER" _NET_SYSTEM_TRAY_S0; }

# set_desktop_dpi DPI: the dpi as the desktop gives it, in the resource xrdb -merge would write (Xft.dpi),
# which Qt takes the screen's scale from. From the screen's size in millimetres alone, which Xvfb rounds
# (361 mm for 1366 pixels), Qt would scale by 1.001 and the panel would stand a pixel off.
set_desktop_dpi() { xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$1"; }

# start_desktop WIDTH HEIGHT WM [tray|notray] [DPI]: the desktop a run starts from: an X server of
# WIDTH x HEIGHT pixels (start_display), at DPI as the desktop gives it (set_desktop_dpi) when DPI is
# given, the run's own session bus, and the window manager WM with its tray host unless "notray"
# (start_wm).
start_desktop() {
  start_display "$1" "$2"
  if [ -n "${5:-}" ]; then set_desktop_dpi "$5"; fi
  start_session_bus
  start_wm "$3" "${4:-tray}"
}

# start_parked_panel [WORK [LABEL]]: the panel ($VANTOR_PANEL) started as start_panel starts it, in WORK
# (a new folder when none is given; in $work either way), its icon docked where a tray host runs, and
# the panel parked at the screen's right edge, as a person finds it after the start. LABEL begins the
# message of a start that fails.
start_parked_panel() {
  work=${1:-$(new_temp_dir)}
  local label=${2:+$2: } parked_at
  start_panel "$VANTOR_PANEL" "$VANTOR_SOURCE" "$work"
  if tray_host_running >/dev/null; then
    wait_for 10 tray_icon_docked || fail "${label}the tray icon is not docked"
  fi
  parked_at=$(xwininfo -root | awk '/Width:/{print $2}')
  wait_for 5 panel_x_is "$parked_at" || fail "${label}the panel is not parked at x = $parked_at (geometry: $(panel_geometry))"
}

# start_panel BINARY SOURCE_DIR WORKDIR [noicon]: the panel in WORKDIR with the project's pictures
# copied in (without the icon file with "noicon"). Sets panel_pid.
start_panel() {
  local bin=$1 src=$2 work=$3
  mkdir -p "$work"
  cp -rn "$src/resources/img" "$work/"
  if [ "${4:-}" = noicon ]; then rm -f "$work/img/icon/icon.ico"; fi
  (cd "$work" && exec "$bin" >"$work/stdout.txt" 2>"$work/stderr.txt") &
  panel_pid=$!
  pids+=($panel_pid)
  wait_for 20 panel_window ||
    fail "the panel window did not appear (stderr: $(tail -n 5 "$work/stderr.txt" 2>/dev/null | tr "\n" "|"); log: $(tail -n 3 "$work/log.log" 2>/dev/null | tr "\n" "|"))"
}

# panel_window: the panel's window id. xdotool's search fails as a whole when a window it looks at goes
# away meanwhile (BadWindow), as on a busy desktop: it is asked up to three times.
panel_window() {
  local id try
  for try in 1 2 3; do
    id=$(xdotool search --name "^${PANEL_TITLE}\$" 2>/dev/null | sed -n 1p) || true
    [ -z "$id" ] || { echo "$id"; return 0; }
  done
  return 1
}

# window_geometry ID: prints "X Y WIDTH HEIGHT" of a window, X and Y on the root. Without an ID (a
# search that found nothing) it fails: xwininfo would wait for a click to pick a window.
window_geometry() {
  [ -n "$1" ] || return 1
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

panel_geometry() { window_geometry "$(panel_window)"; }
panel_x() { panel_geometry | cut -d' ' -f1; }

# panel_x_is X: true when the panel's left edge is at X.
panel_x_is() { [ "$(panel_x)" = "$1" ]; }

# tray_icon_geometry: "X Y WIDTH HEIGHT" of our icon inside the tray host: the window that carries the
# program's name and class and sits inside another window (the panel's own windows and dialogs are
# children of the root, shown or not).
tray_icon_geometry() {
  xwininfo -root -tree | awk '/^      +0x[0-9a-f]+ "vantor-desktop-tool": \("vantor-desktop-tool" "vantor-desktop-tool"\)/ {
      split($(NF-1), s, "x"); sub(/\+.*/, "", s[2]); split($NF, a, "+");
      w = s[1] + 0; h = s[2] + 0; x = a[2] + 0; y = a[3] + 0;
      if (w > 4 && h > 4 && x >= 0 && y >= 0) { print x, y, w, h; exit } }'
}

tray_icon_docked() { [ -n "$(tray_icon_geometry)" ]; }

# tray_icon_count: how many icons of the program are docked in tray hosts.
tray_icon_count() {
  xwininfo -root -tree | awk '/^      +0x[0-9a-f]+ "vantor-desktop-tool": \("vantor-desktop-tool" "vantor-desktop-tool"\)/ {
      split($(NF-1), s, "x"); sub(/\+.*/, "", s[2]); if (s[1] + 0 > 4 && s[2] + 0 > 4) n++ } END { print n + 0 }'
}

# panel_count: how many panel windows exist.
panel_count() { xdotool search --name "^${PANEL_TITLE}\$" 2>/dev/null | wc -l; }

# tray_icon_drawn: true when the icon's pixels on screen are not one flat colour.
tray_icon_drawn() {
  local x y w h colours
  read -r x y w h <<<"$(tray_icon_geometry)"
  [ -n "$x" ] || return 1
  colours=$(import -window root -crop "${w}x${h}+${x}+${y}" -format '%k' info:)
  [ "$colours" -gt 8 ]
}

click_tray_icon() {
  local x y w h
  read -r x y w h <<<"$(tray_icon_geometry)"
  [ -n "$x" ] || fail "no tray icon to click"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click "${1:-1}"
}

# tray_menu_entries: the tray menu's entries in their order, as the program makes them
# (src/module/icon_tool.cpp): the panel's own entry first, then the table of the others.
tray_menu_entries() {
  local source=$VANTOR_SOURCE/src/module/icon_tool.cpp
  sed -n 's/.*panel_action = new QAction(QStringLiteral("\([^"]*\)").*/\1/p' "$source"
  grep -o '{"[^"]*", &MyPyQtForm::[a-z_]*}\|{"[^"]*", nullptr}' "$source" | sed 's/^{"\([^"]*\)".*/\1/'
}

# tray_menu_pick TEXT: opens the tray menu with a right click on the icon and picks its entry TEXT with
# the keyboard (Down as many times as its place in the menu, then Return).
tray_menu_pick() {
  local steps
  steps=$(tray_menu_entries | grep -nx -- "$1" | cut -d: -f1)
  [ -n "$steps" ] || fail "no tray menu entry '$1'"
  click_tray_icon 3
  wait_for 3 menu_open || fail "the tray menu did not open"
  for _ in $(seq "$steps"); do
    xdotool key Down
    sleep 0.1
  done
  xdotool key Return
}

# quit_from_tray_menu: opens the tray menu and picks its last entry, 退出.
quit_from_tray_menu() {
  click_tray_icon 3
  wait_for 3 menu_open || fail "the tray menu did not open"
  xdotool key Up
  sleep 0.1
  xdotool key Return
}

# The tray menu is an unmanaged popup window of the panel's process with the menu's entries, more than
# MIN_HEIGHT pixels high (default 100: the tray menu's; a shorter menu, such as the drinking ring's, needs
# less). (No "grep -q" or "head" at the end of a pipe here: with pipefail, the writer they cut off fails it.)
menu_open() {
  local panel id
  panel=$(panel_window)
  for id in $(xdotool search --onlyvisible --classname 'vantor-desktop-tool' 2>/dev/null); do
    [ "$id" != "$panel" ] || continue
    xwininfo -id "$id" | grep 'Override Redirect State: yes' >/dev/null || continue
    window_geometry "$id" | awk -v min="${1:-100}" '$4 > min {found=1} END {exit !found}' && return 0
  done
  return 1
}

menu_closed() { ! menu_open; }

# wait_exit PID SECONDS: waits for the process to end; sets exit_code to its exit code, or to
# "timeout". It must run in the shell that started the process (not in a $(...) subshell).
wait_exit() {
  local pid=$1 end=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null; do
    if [ $SECONDS -ge $end ]; then
      exit_code=timeout
      return 0
    fi
    sleep 0.05
  done
  exit_code=0
  wait "$pid" || exit_code=$?
}

# has_focus ID: true when the X input focus is on the window (or inside it).
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# region_sum X Y W H: a checksum of what the screen shows there; changes_from SUM X Y W H: true once it
# differs from SUM. For waiting on something to be drawn.
region_sum() { import -window root -crop "${3}x${4}+${1}+${2}" -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
changes_from() {
  local sum=$1
  shift
  [ "$(region_sum "$@")" != "$sum" ]
}

screenshot() {
  mkdir -p "$(dirname "$1")"
  import -window root "$1"
}

# window_named TITLE: the id of a shown window with exactly this title.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | sed -n 1p | grep .; }

# What a screen reader reads (AT-SPI, screen_reader.py) in the window TITLE, one object a line, into $said.
screen_reader="$(dirname "${BASH_SOURCE[0]}")/screen_reader.py"
said=""
read_aloud() {
  [ -n "$said" ] || said=$(new_temp_dir)/said.txt
  /usr/bin/python3 "$screen_reader" "$1" >"$said" 2>/dev/null
}
reads_pattern() { read_aloud "$1" && grep -Eq -- "$2" "$said"; }
reads_text() { read_aloud "$1" && grep -Fq -- "$2" "$said"; }
# must_read TITLE PATTERN: within 10 s the screen reader reads something matching PATTERN (grep -E) in
# the window TITLE. must_read_text TITLE TEXT: the same for TEXT, character for character.
must_read() {
  wait_for 10 reads_pattern "$1" "$2" || fail "the screen reader does not read /$2/ in '$1'; it reads: $(tr '\n' '|' <"$said")"
}
must_read_text() {
  wait_for 10 reads_text "$1" "$2" || fail "the screen reader does not read '$2' in '$1'; it reads: $(tr '\n' '|' <"$said")"
}

# is_under_pointer_at_centre ID: moves the pointer to the middle of the window and checks that the
# window found under the pointer there is that window (or its window manager's frame around it).
is_under_pointer_at_centre() {
  local id=$1 x y w h under
  read -r x y w h <<<"$(window_geometry "$id")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
  sleep 0.1
  under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
  local win=$id
  while [ -n "$win" ] && [ "$win" != 0 ]; do
    [ "$win" = "$under" ] && return 0
    win=$(($(xwininfo -id "$win" -tree | awk '/Parent window id/{print $4}')))
  done
  echo "under the pointer at the centre of $id: $under" >&2
  return 1
}

# start_fixture_server BINARY [ARGUMENTS]: serves the saved forecast page, a holiday list, a reading text,
# the calendar picture and a failing reading service on loopback, and points the panel's settings at it;
# the other services point at a port where nothing answers. ARGUMENTS go to the server.
start_fixture_server() {
  local dir
  dir=$(new_temp_dir)
  "$@" >"$dir/out" &
  pids+=($!)
  wait_for 5 grep -q http "$dir/out" || fail "the fixture server did not start"
  local base
  base=$(head -n 1 "$dir/out")
  export VANTOR_WEATHER_PAGE_BASE=$base VANTOR_CONTENT_API_BASE=$base VANTOR_CALENDAR_IMAGE_API_BASE=$base
  for v in HOT_SEARCH_BASE NEWS_IMAGE_FALLBACK_BASE DAILY_IMAGE_API_BASE DAILY_IMAGE_FILE_BASE; do
    export "VANTOR_$v=http://127.0.0.1:9"
  done
}

# point_every_service_at BASE: every service address of the panel set to BASE.
point_every_service_at() {
  local v
  for v in WEATHER_PAGE_BASE CONTENT_API_BASE CALENDAR_IMAGE_API_BASE HOT_SEARCH_BASE NEWS_IMAGE_FALLBACK_BASE \
    DAILY_IMAGE_API_BASE DAILY_IMAGE_FILE_BASE; do
    export "VANTOR_$v=$1"
  done
}

# start_silent_server BINARY: a fixture server that accepts every request and never answers, with
# every service of the panel pointed at it.
start_silent_server() {
  local dir
  dir=$(new_temp_dir)
  "$1" silent >"$dir/out" &
  pids+=($!)
  wait_for 5 grep -q http "$dir/out" || fail "the silent server did not start"
  point_every_service_at "$(head -n 1 "$dir/out")"
}

# clock_still_ms SECONDS: samples the slid-in panel's clock for SECONDS and prints "STILL INTERVAL":
# the longest time in milliseconds between the first and the last sample that showed the same clock (a
# clock that stood still for longer than STILL + INTERVAL would have been seen), and the mean time
# between samples. With CLOCK_STILL (bench/clock_still.cpp) every 20 ms or so, else as often as
# ImageMagick's import manages.
clock_still_ms() {
  if [ -n "${CLOCK_STILL:-}" ]; then
    "$CLOCK_STILL" $(($(panel_x) + 190)) 29 191 41 "$1"
    return
  fi
  local start end sum last="" since longest=0 now samples=0
  start=$(date +%s%N)
  end=$((start + $1 * 1000000000))
  since=$start
  while [ "$(date +%s%N)" -lt "$end" ]; do
    samples=$((samples + 1))
    sum=$(region_sum $(($(panel_x) + 190)) 29 191 41)
    now=$(date +%s%N)
    if [ "$sum" != "$last" ]; then
      last=$sum
      since=$now
    elif [ $(((now - since) / 1000000)) -gt "$longest" ]; then
      longest=$(((now - since) / 1000000))
    fi
    sleep 0.1
  done
  echo "$longest $((($(date +%s%N) - start) / 1000000 / samples))"
}
