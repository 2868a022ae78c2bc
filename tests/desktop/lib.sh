# Shared pieces of the desktop runs: a real X server (Xvfb), a real window manager with a taskbar and
# a system tray (icewm), the panel in a temporary working directory, and xdotool/xwininfo to drive and
# read it. Source it; every function fails the run with a message when something does not happen.
set -euo pipefail

PANEL_TITLE='Vantor的桌面工具V2.1.1'
export LC_ALL=C.UTF-8
pids=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: retries the command every 50 ms until it succeeds.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.05
  done
}

# start_desktop WIDTH HEIGHT: Xvfb on a free display, icewm with its taskbar at the bottom and a tray.
start_desktop() {
  local n=90
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
  export DISPLAY=:$n
  Xvfb "$DISPLAY" -screen 0 "${1}x${2}x24" -dpi 96 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  wait_for 10 xdpyinfo || fail "Xvfb did not start on $DISPLAY"
  local cfg
  cfg=$(mktemp -d)
  printf 'TaskBarAtTop=0\nShowTaskBar=1\nTaskBarEnableSystemTray=1\nTaskBarShowClock=0\n' >"$cfg/preferences"
  ICEWM_PRIVCFG=$cfg icewm >/dev/null 2>&1 &
  pids+=($!)
  wait_for 10 tray_window || fail "icewm showed no system tray"
}

tray_window() { xwininfo -root -tree | grep -q '"SystemTray"'; }

# start_panel BINARY SOURCE_DIR WORKDIR: the panel in WORKDIR with the project's pictures copied in.
start_panel() {
  local bin=$1 src=$2 work=$3
  mkdir -p "$work"
  cp -rn "$src/resources/img" "$work/"
  (cd "$work" && exec "$bin" >"$work/stdout.txt" 2>"$work/stderr.txt") &
  panel_pid=$!
  pids+=($panel_pid)
  wait_for 20 panel_window || fail "the panel window did not appear"
}

panel_window() { xdotool search --name "^${PANEL_TITLE}\$" | head -n 1 | grep .; }

# panel_geometry: prints "X Y WIDTH HEIGHT" of the panel window.
panel_geometry() {
  local id
  id=$(panel_window)
  xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

panel_x() { panel_geometry | cut -d' ' -f1; }

# panel_x_is X: true when the panel's left edge is at X.
panel_x_is() { [ "$(panel_x)" = "$1" ]; }

# tray_icon_center: "X Y" of our icon inside the tray (the icon window is named after the program).
tray_icon_center() {
  xwininfo -root -tree | awk '/"YXTrayEmbedder"/{inside=1; next} inside && /"vantor-desktop-tool"/ {
      split($NF, a, "+"); split($(NF-1), s, "x"); sub(/\+.*/, "", s[2]);
      print a[2] + int(s[1] / 2), a[3] + int(s[2] / 2); exit }'
}

tray_icon_docked() { [ -n "$(tray_icon_center)" ]; }

click_tray_icon() {
  local xy
  xy=$(tray_icon_center)
  [ -n "$xy" ] || fail "no tray icon to click"
  # shellcheck disable=SC2086
  xdotool mousemove $xy click "${1:-1}"
}

# quit_from_tray_menu: opens the tray menu and picks its last entry, 退出.
quit_from_tray_menu() {
  click_tray_icon 3
  sleep 0.5
  xdotool key Up
  sleep 0.1
  xdotool key Return
}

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

screenshot() {
  mkdir -p "$(dirname "$1")"
  import -window root "$1"
}

# start_fixture_server BINARY: serves the saved forecast page and a holiday list on loopback and points
# the panel's settings at it; the other services point at a port where nothing answers.
start_fixture_server() {
  local out
  out=$(mktemp)
  "$1" >"$out" &
  pids+=($!)
  wait_for 5 grep -q http "$out" || fail "the fixture server did not start"
  local base
  base=$(head -n 1 "$out")
  export VANTOR_WEATHER_PAGE_BASE=$base VANTOR_CONTENT_API_BASE=$base
  for v in HOT_SEARCH_BASE CALENDAR_IMAGE_API_BASE NEWS_IMAGE_FALLBACK_BASE DAILY_IMAGE_API_BASE DAILY_IMAGE_FILE_BASE; do
    export "VANTOR_$v=http://127.0.0.1:9"
  done
}
