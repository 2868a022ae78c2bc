# A Wayland session for the desktop runs: headless sway with XWayland, run as an unprivileged user
# (sway refuses root), with real input: keys through wtype, the pointer through sway's own seat commands
# with a virtual pointer held so that the seat has one, screenshots through grim. Source it after
# lib.sh. Everything of the session runs as that user, through as_user.

wayland_user=vantor-wayland
session_env=()

# as_user COMMAND...: runs the command as the session's user, in the session's environment only. Each
# of these is short: one that has not ended after 30 s (or $as_user_limit) fails, rather than hold the
# run up.
as_user() {
  local limit=${as_user_limit:-30}
  if [ "$(id -u)" = 0 ]; then
    timeout "$limit" setpriv --reuid="$wayland_user" --regid="$wayland_user" --init-groups env -i "${session_env[@]}" "$@"
  else
    timeout "$limit" env -i "${session_env[@]}" "$@"
  fi
}

# start_as_user OUT COMMAND...: starts the command as the session's user in the background, its output
# in OUT; started_pid is the program's own process id, which the run ends at its end.
start_as_user() {
  local out=$1
  shift
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid="$wayland_user" --regid="$wayland_user" --init-groups env -i "${session_env[@]}" "$@" >"$out" 2>&1 &
  else
    env -i "${session_env[@]}" "$@" >"$out" 2>&1 &
  fi
  started_pid=$!
  pids+=($started_pid)
}

# ensure_session_user: run as root, makes the session's user when this machine has none yet. Another
# run that makes it at the same moment is no failure; a user that cannot be made says why.
ensure_session_user() {
  [ "$(id -u)" = 0 ] || return 0
  id -u "$wayland_user" >/dev/null 2>&1 && return 0
  local why
  why=$(useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    "$wayland_user" 2>&1) || id -u "$wayland_user" >/dev/null 2>&1 ||
    fail "could not make the user $wayland_user for the session: $why"
  id -g "$wayland_user" >/dev/null 2>&1 || fail "the user $wayland_user has no group: $(id "$wayland_user" 2>&1)"
}

# session_dir: a new folder that belongs to the session's user, closed to others.
session_dir() {
  local d
  ensure_session_user
  d=$(new_temp_dir)
  [ "$(id -u)" != 0 ] || chown "$wayland_user:" "$d"
  chmod 700 "$d"
  echo "$d"
}

# start_sway WIDTH HEIGHT CONFIG_LINES: a session bus and sway on one headless output with XWayland,
# and the pointer and keyboard held. Sets session_env (with DISPLAY, WAYLAND_DISPLAY), DISPLAY and
# session_home. The config lines are added to sway's configuration (key bindings, for instance).
start_sway() {
  local width=$1 height=$2 extra=$3
  local run
  run=$(session_dir)
  session_home=$(session_dir)
  session_env=(HOME="$session_home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$run"
    XDG_SESSION_TYPE=wayland SWAYSOCK="$run/sway-ipc.sock" DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus")
  start_as_user /dev/null dbus-daemon --session --nofork --address="unix:path=$run/bus"
  wait_for 10 test -S "$run/bus" || fail "the session bus did not start"
  printf 'output HEADLESS-1 resolution %sx%s position 0,0\nxwayland enable\ndefault_border none\n%s\n' \
    "$width" "$height" "$extra" >"$session_home/sway.conf"
  start_as_user "$session_home/sway.log" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_HEADLESS_OUTPUTS=1 sway -c "$session_home/sway.conf"
  wait_for 10 as_user swaymsg -t get_version || fail "sway did not start ($(tail -n 3 "$session_home/sway.log"))"
  local socket
  socket=$(cd "$run" && ls | grep -E '^wayland-[0-9]+$' | sed -n 1p)
  [ -n "$socket" ] || fail "sway made no Wayland socket"
  session_env+=(WAYLAND_DISPLAY="$socket")
  # sway names XWayland's display in its own environment, which the programs it starts inherit.
  as_user swaymsg exec "printenv DISPLAY > $session_home/display" >/dev/null
  wait_for 10 grep -q . "$session_home/display" || fail "sway did not say which display XWayland has"
  export DISPLAY
  DISPLAY=$(cat "$session_home/display")
  session_env+=(DISPLAY="$DISPLAY")
  start_as_user "$session_home/pointer.txt" "$POINTER_HOLDER"
  wait_for 10 grep -q holding "$session_home/pointer.txt" || fail "no virtual pointer ($(cat "$session_home/pointer.txt"))"
  # A keyboard held by a long-running wtype: without one, the seat loses the first key typed.
  start_as_user /dev/null wtype -s 600000
}

# wayland_click X Y [BUTTON]: a click at the point on the output through sway's seat.
wayland_click() {
  local button=${3:-button1}
  as_user swaymsg seat seat0 cursor set "$1" "$2" >/dev/null
  as_user swaymsg seat seat0 cursor press "$button" >/dev/null
  as_user swaymsg seat seat0 cursor release "$button" >/dev/null
}

# screenshot_output FILE: the whole output as a PNG picture.
screenshot_output() {
  mkdir -p "$(dirname "$1")"
  as_user grim -t ppm - | convert ppm:- "$1"
}

# XWayland lets only the session's user in: the X tools of lib.sh run as that user.
xdotool() { as_user xdotool "$@"; }
# Under XWayland a geometry query now and then hangs for many seconds (seen while the panel stood still
# where it should): it is given up after 2 s and asked again, three times at most.
xwininfo() {
  local try
  for try in 1 2 3; do
    as_user_limit=2 as_user xwininfo "$@" && return 0
  done
  return 1
}
xprop() { as_user xprop "$@"; }

# The sessions a run brings up itself (KWin, GNOME Shell) as the session's user.
# session_folder NAME: a new folder of the session's user in the variable NAME.
session_folder() {
  local d
  d=$(session_dir)
  printf -v "$1" '%s' "$d"
}

# session_folders: the session's runtime folder (run), its home (session_home) and the folder of the
# programs it runs (bindir, open to read).
session_folders() {
  session_folder run
  session_folder session_home
  session_folder bindir
  chmod 755 "$bindir"
}

# keep_session_logs NAME: the session's logs and the panel's (in $work, once set) copied to the
# artifacts folder NAME, for a run that fails.
keep_session_logs() {
  if [ -n "${VANTOR_ARTIFACTS:-}" ]; then
    mkdir -p "$VANTOR_ARTIFACTS/$1"
    cp "$session_home"/*.log ${work:+"$work"/*.log} "$VANTOR_ARTIFACTS/$1/" 2>/dev/null || true
  fi
}

# bus_call DEST PATH INTERFACE.METHOD [ARGS...]: a method call on the session bus, its answer printed.
bus_call() {
  local dest=$1 path=$2 method=$3
  shift 3
  as_user dbus-send --session --print-reply --dest="$dest" "$path" "$method" "$@"
}
# bus_has NAME: the name is on the session bus.
bus_has() { bus_call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.ListNames | grep -F "\"$1\"" >/dev/null; }

# start_kwin_with_portals: KWin on a virtual output of width x height with XWayland (the programs
# $bindir/kwin_wayland and $bindir/say-display, which writes XWayland's display to
# $session_home/display), then xdg-desktop-portal and its KDE backend ($portal, $portal_kde). Sets
# DISPLAY, and adds it to session_env.
start_kwin_with_portals() {
  # OpenGL compositing (Mesa's software renderer here), which KWin's screenshot interface needs.
  start_as_user "$session_home/kwin.log" KWIN_COMPOSE=O2 \
    "$bindir/kwin_wayland" --virtual --width $width --height $height --socket wayland-kwin --no-lockscreen \
    --xwayland "$bindir/say-display"
  wait_for 30 grep -q . "$session_home/display" || fail "KWin did not start with XWayland ($(tail -n 5 "$session_home/kwin.log"))"
  export DISPLAY
  DISPLAY=$(cat "$session_home/display")
  session_env+=(DISPLAY="$DISPLAY")
  # KWin holds KDE's global shortcut service itself.
  wait_for 10 bus_has org.kde.kglobalaccel || fail "KWin did not start the global shortcut service"
  start_as_user "$session_home/portal-kde.log" "$portal_kde"
  wait_for 20 bus_has org.freedesktop.impl.portal.desktop.kde ||
    fail "the KDE portal did not start ($(tail -n 5 "$session_home/portal-kde.log"))"
  start_as_user "$session_home/portal.log" "$portal"
  wait_for 20 bus_has org.freedesktop.portal.Desktop || fail "xdg-desktop-portal did not start ($(tail -n 5 "$session_home/portal.log"))"
}

# prepare_session_panel: the panel and its fetch helper in bindir (bin names the panel), a work folder
# of its own with the pictures (work), and every service pointed where nothing answers (services: the
# variables that say so, for the session's environment).
prepare_session_panel() {
  cp "$VANTOR_PANEL" "$(dirname "$VANTOR_PANEL")/vantor-fetch" "$bindir/"
  [ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$bindir"
  bin=$bindir/vantor-desktop-tool
  session_folder work
  cp -r "$VANTOR_SOURCE/resources/img" "$work/"
  [ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$work"
  point_every_service_at http://127.0.0.1:9
  services=()
  local v
  for v in $(env | grep -o '^VANTOR_[A-Z_]*_BASE=[^ ]*'); do services+=("$v"); done
}

# start_the_panel [VARIABLE=VALUE...]: the panel as the session's user in its work folder, with the
# variables given beside the services'; panel_pid is its process id, and its window is there.
start_the_panel() {
  start_as_user "$work/stdout.txt" "${services[@]}" "$@" sh -c "cd '$work' && exec '$bin'"
  panel_pid=$started_pid
  wait_for 30 panel_window || fail "the panel window did not appear"
}
