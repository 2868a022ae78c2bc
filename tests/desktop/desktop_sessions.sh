# The desktops our users run, brought up headless for the desktop runs: KDE Plasma (X11), UKUI and
# GNOME (X11, with the AppIndicator extension), each a whole session as its own session manager starts
# it, on Xvfb, as an ordinary user with a Chinese locale, its own runtime folder and its own session
# bus (dbus-run-session). The panel is installed for that user under a prefix of its own (the binary,
# its fetch helper and its pictures laid out as the package lays them out, the package's menu entry in
# ~/.local/share/applications) and started the way the desktop's launcher starts a menu entry, so that
# it carries the session's own environment. Source it after lib.sh.
#
#   start_desktop_session kde_x11|ukui|gnome_x11   the session, up with its tray host; sets session_env
#   launch_panel                                   the panel from its menu entry; sets panel_pid
#   in_session COMMAND...                          a command as the session's user, in its environment
#   stop_desktop_session                           logs out, then ends what the session left behind
#
# Every process of the session carries a mark in its environment (VANTOR_SESSION_MARK): what is still
# running with it after the log-out is ended by its process id, as UKUI leaves programs behind.
source "$(dirname "${BASH_SOURCE[0]}")/wayland_lib.sh"
# The X server here lets every local client in: the X tools run as the run itself, not through
# as_user as under XWayland.
unset -f xdotool xwininfo xprop
wayland_user=vantor-desktop
desktop_sessions_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sessions"
session_mark=""
session_pid=""
session_name=""

# skip MESSAGE: the run cannot be made on this machine (exit code 77, which ctest reports as skipped).
skip() {
  echo "SKIP: $* (scripts/install-deps.sh installs the desktops)"
  exit 77
}

# need_programs PROGRAM...: skips the run when one of them is not installed.
need_programs() {
  local p
  for p in "$@"; do command -v "$p" >/dev/null || skip "$p is not installed"; done
}

# in_session COMMAND...: runs the command as the session's user with the session's environment.
in_session() { as_user "$@"; }

# session_bus_has NAME: true when the name has an owner on the session bus.
session_bus_has() {
  in_session dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep 'boolean true' >/dev/null
}

# marked_pids: the processes whose environment carries this run's session mark.
marked_pids() {
  local f pid
  [ -n "$session_mark" ] || return 0
  for f in /proc/[0-9]*/environ; do
    pid=${f#/proc/}
    pid=${pid%/environ}
    [ "$pid" != $$ ] || continue
    { tr "\0" "\n" <"$f"; } 2>/dev/null | grep -qxF "VANTOR_SESSION_MARK=$session_mark" && echo "$pid"
  done
  return 0
}

# process_names PID...: "name(pid)" of each process still there.
process_names() {
  local p
  for p in "$@"; do [ -r "/proc/$p/comm" ] && printf '%s(%s) ' "$(cat "/proc/$p/comm" 2>/dev/null)" "$p"; done
  return 0
}

# prepare_session_user: the user, its home and runtime folders, a zh_CN.UTF-8 locale of its own (this
# machine need not have generated one), and the panel installed under a prefix of the user's, with its
# menu entry. The binary comes from VANTOR_PANEL_BUILD (a build folder) when that is set, else from
# the build ctest names ($VANTOR_PANEL).
prepare_session_user() {
  ensure_session_user
  session_run=$(session_dir)
  session_home=$(session_dir)
  session_locales=$(session_dir)
  chmod 755 "$session_locales"
  localedef -i zh_CN -f UTF-8 "$session_locales/zh_CN.UTF-8" 2>/dev/null ||
    [ -e "$session_locales/zh_CN.UTF-8/LC_CTYPE" ] || skip "the zh_CN locale cannot be made (locales)"
  local build=${VANTOR_PANEL_BUILD:-$(dirname "$VANTOR_PANEL")}
  [ -x "$build/vantor-desktop-tool" ] || fail "no panel binary in $build"
  panel_prefix=$(session_dir)
  chmod 755 "$panel_prefix"
  mkdir -p "$panel_prefix/bin" "$panel_prefix/share/vantor-desktop-tool" "$session_home/.local/share/applications"
  cp "$build/vantor-desktop-tool" "$build/vantor-fetch" "$panel_prefix/bin/"
  cp -r "$VANTOR_SOURCE/resources/img" "$panel_prefix/share/vantor-desktop-tool/"
  cp "$VANTOR_SOURCE/packaging/vantor-desktop-tool.desktop" "$session_home/.local/share/applications/"
  echo "panel binary: $build/vantor-desktop-tool (installed for the session's user under its own prefix)"
  session_mark="$$-$RANDOM-$(date +%s%N)"
  session_env=(HOME="$session_home" USER="$wayland_user" LOGNAME="$wayland_user" SHELL=/bin/sh
    PATH="$panel_prefix/bin:/usr/local/bin:/usr/bin:/bin" LANG=zh_CN.UTF-8 LANGUAGE=zh_CN:zh
    LOCPATH="$session_locales" XDG_RUNTIME_DIR="$session_run" DISPLAY="$DISPLAY" XDG_SESSION_TYPE=x11
    XDG_SESSION_CLASS=user LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 VANTOR_SESSION_MARK="$session_mark")
  # The panel's services, where the run's fixture server (or nothing) answers.
  local v
  for v in $(env | grep -o '^VANTOR_[A-Z_]*_BASE=[^ ]*'); do session_env+=("$v"); done
}

# own_session_user: everything in the user's home and runtime folders belongs to the user; before the
# session starts only (its document portal then mounts a file system of the user's in the runtime
# folder, which root may not enter). own_files FILE...: files made for the user later.
own_session_user() { [ "$(id -u)" != 0 ] || chown -R "$wayland_user:" "$session_home" "$session_run" "$panel_prefix"; }
own_files() { [ "$(id -u)" != 0 ] || chown "$wayland_user:" "$@"; }

# start_session_with SETUP_LINES -- COMMAND...: the session: dbus-run-session runs a small script of
# the user's that notes the bus address, runs SETUP_LINES (shell) and execs COMMAND.
start_session_with() {
  local setup=$1
  shift
  [ "$1" = -- ] && shift
  {
    echo '#!/bin/sh'
    echo "printf '%s\n' \"\$DBUS_SESSION_BUS_ADDRESS\" >'$session_run/bus-address.new'"
    echo "mv '$session_run/bus-address.new' '$session_run/bus-address'"
    echo "$setup"
    printf 'exec'
    printf " '%s'" "$@"
    echo
  } >"$session_home/session.sh"
  chmod 755 "$session_home/session.sh"
  own_session_user
  start_as_user "$session_home/session.log" dbus-run-session -- "$session_home/session.sh"
  session_pid=$started_pid
  wait_for 20 test -s "$session_run/bus-address" || fail "the session bus did not start ($(tail -n 3 "$session_home/session.log"))"
  session_env+=(DBUS_SESSION_BUS_ADDRESS="$(cat "$session_run/bus-address")")
}

# start_private_system_bus: a system bus of the session's own (gnome-session will not start without
# one), at a socket in the runtime folder; its address joins session_env.
start_private_system_bus() {
  local conf=$session_run/system-bus.conf
  sed -e "s|<listen>[^<]*</listen>|<listen>unix:path=$session_run/system_bus_socket</listen>|" \
    -e '/<user>messagebus<\/user>/d' -e '/<standard_system_servicedirs\/>/d' \
    -e '/<pidfile>/d' /usr/share/dbus-1/system.conf >"$conf"
  own_session_user
  start_as_user "$session_run/system-bus.log" dbus-daemon --config-file="$conf" --nofork --nopidfile
  wait_for 10 test -S "$session_run/system_bus_socket" || fail "the private system bus did not start ($(cat "$session_run/system-bus.log"))"
  session_env+=(DBUS_SYSTEM_BUS_ADDRESS="unix:path=$session_run/system_bus_socket")
}

# start_desktop_session NAME: Xvfb at 1920 x 1080, then the session NAME, up to its tray host.
start_desktop_session() {
  session_name=$1
  case "$session_name" in
    kde_x11) need_programs startplasma-x11 kwin_x11 plasmashell kioclient5 konsole ;;
    ukui) need_programs ukui-session ukwm ukui-panel mate-terminal gio
      [ -x /usr/lib/ukui-notification-daemon/ukui-notifications ] || skip "ukui-notification-daemon is not installed" ;;
    gnome_x11) need_programs gnome-session gnome-shell gnome-terminal gdbus
      [ -d /usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com ] ||
        skip "the AppIndicator extension is not installed" ;;
    *) fail "unknown desktop $session_name" ;;
  esac
  need_programs localedef dbus-run-session notify-send xdotool
  start_display 1920 1080
  prepare_session_user
  trap 'stop_desktop_session; cleanup' EXIT
  case "$session_name" in
    kde_x11) start_kde_x11 ;;
    ukui) start_ukui ;;
    gnome_x11) start_gnome_x11 ;;
  esac
}

start_kde_x11() {
  session_env+=(XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 DESKTOP_SESSION=plasma
    XDG_SESSION_DESKTOP=KDE)
  start_session_with '' -- startplasma-x11
  wait_for 60 wm_running || fail "KWin did not start ($(tail -n 5 "$session_home/session.log"))"
  wait_for 60 session_bus_has org.kde.StatusNotifierWatcher || fail "Plasma's tray did not come up"
  wait_for 30 session_bus_has org.freedesktop.Notifications || fail "Plasma's notification service did not come up"
}

start_ukui() {
  # Where KDE's packages are installed too, Plasma's notification service would answer the session bus's
  # name as well: the user's own service file, which the bus reads first, names UKUI's.
  mkdir -p "$session_home/.local/share/dbus-1/services"
  cp /usr/share/dbus-1/services/org.ukui.freedesktop.Notification.service \
    "$session_home/.local/share/dbus-1/services/org.freedesktop.Notifications.service"
  session_env+=(XDG_CURRENT_DESKTOP=UKUI XDG_SESSION_DESKTOP=ukui DESKTOP_SESSION=ukui)
  start_session_with 'dbus-update-activation-environment --all' -- ukui-session
  wait_for 60 wm_running || fail "ukwm did not start ($(tail -n 5 "$session_home/session.log"))"
  wait_for 60 tray_host_running || fail "ukui-panel's tray did not come up"
  # UKUI's notification service, which the bus should start on the first notification, never answers
  # when the bus starts it in this headless session (notify-send waits forever); started as the
  # desktop's own programs are, it does.
  as_from_desktop start_as_user "$session_home/notifications.log" /usr/lib/ukui-notification-daemon/ukui-notifications
  wait_for 20 session_bus_has org.freedesktop.Notifications || fail "UKUI's notification service did not start"
}

start_gnome_x11() {
  mkdir -p "$session_home/.local/share/gnome-shell/extensions"
  cp -r "$desktop_sessions_dir/gnome-unsafe-mode" "$session_home/.local/share/gnome-shell/extensions/unsafe-mode@tests"
  # xdg-desktop-portal falls back to KDE's back-end where it is installed too: GNOME's portals only.
  mkdir -p "$session_home/portals"
  cp /usr/share/xdg-desktop-portal/portals/{gnome,gtk,gnome-shell}.portal "$session_home/portals/" 2>/dev/null || true
  start_private_system_bus
  session_env+=(XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome
    GNOME_SHELL_SESSION_MODE=user XDG_DESKTOP_PORTAL_DIR="$session_home/portals")
  start_session_with "gsettings set org.gnome.shell disable-extension-version-validation true
gsettings set org.gnome.shell enabled-extensions \"['ubuntu-appindicators@ubuntu.com', 'unsafe-mode@tests']\"
gsettings set org.gnome.desktop.notifications show-banners true" -- gnome-session --builtin
  wait_for 60 wm_running || fail "gnome-shell did not start ($(tail -n 5 "$session_home/session.log"))"
  wait_for 60 shell_eval true || fail "gnome-shell does not answer Eval (unsafe mode)"
  # The shell opens its overview once its start-up is over; closed before that, it opens anyway.
  wait_for 30 shell_eval '!imports.ui.main.layoutManager._startingUp' || fail "gnome-shell's start-up did not end"
  wait_for 10 shell_eval 'imports.ui.main.overview.hide(); !imports.ui.main.overview.visible && !imports.ui.main.overview.animationInProgress' ||
    fail "GNOME's overview did not close"
  wait_for 30 session_bus_has org.kde.StatusNotifierWatcher || fail "the AppIndicator extension did not come up"
}

# shell_eval JS: GNOME Shell evaluates JS; true when it answers success with a true value; the answer
# is printed.
shell_eval() {
  local out
  out=$(in_session gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>&1) || return 1
  echo "$out"
  case "$out" in "(true, 'false')" | "(true, '')" | "(false,"*) return 1 ;; esac
}

# as_from_desktop FUNCTION ARGUMENTS...: calls the function (in_session, start_as_user) with the
# environment of the desktop's own shell (plasmashell, ukui-panel, gnome-shell) in place of the run's:
# what a program started from the desktop's menu or launcher gets, the session manager's address
# (SESSION_MANAGER) and what the session set up (UKUI: QT_QPA_PLATFORMTHEME=ukui) included.
as_from_desktop() {
  local shell_name shell_pid line saved=("${session_env[@]}")
  case "$session_name" in kde_x11) shell_name=plasmashell ;; ukui) shell_name=ukui-panel ;; gnome_x11) shell_name=gnome-shell ;; esac
  shell_pid=$(marked_pids_named "$shell_name" | head -n 1)
  [ -n "$shell_pid" ] || fail "no $shell_name runs in the session"
  session_env=()
  while IFS= read -r line; do session_env+=("$line"); done < <(tr '\0' '\n' <"/proc/$shell_pid/environ")
  "$@"
  local status=$?
  session_env=("${saved[@]}")
  return $status
}

# launch_panel: starts the panel from its menu entry as the desktop's launcher does: GNOME's app system,
# KDE's kioclient5 exec, UKUI's menu through gio, each with the environment of the desktop's shell. Sets
# session_panel_pid to the panel's process (not panel_pid: the run did not start it, the session ends it).
launch_panel() {
  local entry=$session_home/.local/share/applications/vantor-desktop-tool.desktop
  case "$session_name" in
    gnome_x11)
      shell_eval 'imports.gi.Shell.AppSystem.get_default().lookup_app("vantor-desktop-tool.desktop").activate(); true' >/dev/null ||
        fail "GNOME could not start the panel's menu entry"
      ;;
    kde_x11) as_from_desktop in_session kioclient5 exec "$entry" >/dev/null 2>&1 || fail "kioclient5 could not start the panel's menu entry" ;;
    ukui) as_from_desktop in_session gio launch "$entry" >/dev/null 2>&1 || fail "gio could not start the panel's menu entry" ;;
  esac
  wait_for 30 panel_window || fail "the panel window did not appear (log: $(tail -n 3 "$(panel_log)" 2>/dev/null | tr '\n' '|'))"
  session_panel_pid=$(xdotool getwindowpid "$(panel_window)")
  [ -n "$session_panel_pid" ] || fail "the panel's window names no process"
}

# marked_pids_named NAME: the session's processes called NAME (the kernel keeps 15 characters of it).
marked_pids_named() {
  local p
  for p in $(marked_pids); do [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "${1:0:15}" ] && echo "$p"; done
  return 0
}

# panel_log: the log of the panel started from the menu (it works in the user's data folder).
panel_log() { echo "$session_home/.local/share/vantor-desktop-tool/log.log"; }

# request_logout: asks the session manager to log out, without a confirmation, as its menu's 注销 does.
request_logout() {
  case "$session_name" in
    # (KSMServer's own logout method is not followed in this headless session; Plasma's shutdown
    # service, which its menu's 注销 calls, ends it.)
    kde_x11) in_session dbus-send --session --print-reply --dest=org.kde.Shutdown /Shutdown org.kde.Shutdown.logout \
      >/dev/null 2>&1 || true ;;
    gnome_x11) in_session dbus-send --session --dest=org.gnome.SessionManager /org/gnome/SessionManager \
      org.gnome.SessionManager.Logout uint32:1 >/dev/null 2>&1 || true ;;
    ukui) in_session dbus-send --session --dest=org.gnome.SessionManager /org/gnome/SessionManager \
      org.gnome.SessionManager.logout >/dev/null 2>&1 || true ;;
  esac
}

# stop_desktop_session: logs out as a person would, waits for the session to end, then ends every
# program of the session still running, by its process id, and says which there were. Safe to call
# twice. Sets session_leftovers, and session_panel_outlived (yes when the session had not ended 15 s
# after the log-out and the panel still ran; the panel is then ended and the log-out asked for again,
# session_end_without_panel telling how the session ended then).
stop_desktop_session() {
  [ -n "$session_pid" ] || return 0
  if kill -0 "$session_pid" 2>/dev/null; then
    request_logout
    session_panel_outlived=""
    wait_exit "$session_pid" 8
    if [ "$exit_code" = timeout ] && [ -n "${session_artifacts:-}" ]; then
      screenshot "$session_artifacts/logging-out.png" 2>/dev/null || true
      wait_exit "$session_pid" 7
    fi
    session_end=$exit_code
    echo "the session ended on the log-out with: $session_end"
    # A session still there with the panel: is it the panel that holds the log-out up? The panel
    # ended by SIGTERM, the log-out asked for again.
    if [ "$session_end" = timeout ] && [ -n "${session_panel_pid:-}" ] && kill -0 "$session_panel_pid" 2>/dev/null; then
      session_panel_outlived=yes
      kill "$session_panel_pid" 2>/dev/null || true
      local end=$((SECONDS + 5))
      while kill -0 "$session_panel_pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
      request_logout
      wait_exit "$session_pid" 10
      echo "with the panel ended by SIGTERM and the log-out asked for again, the session ended with: $exit_code"
      session_end_without_panel=$exit_code
    fi
    [ "$session_end" != timeout ] || kill "$session_pid" 2>/dev/null || true
  fi
  # A moment for the session's programs that end on their own after their session manager.
  no_marked_pids() { [ -z "$(marked_pids)" ]; }
  wait_for 3 no_marked_pids || true
  local left
  left=$(marked_pids)
  session_leftovers=$(process_names $left)
  if [ -n "$left" ]; then
    kill $left 2>/dev/null || true
    local end=$((SECONDS + 5))
    while [ -n "$(marked_pids)" ] && [ $SECONDS -lt $end ]; do sleep 0.1; done
    left=$(marked_pids)
    [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
  fi
  wait "$session_pid" 2>/dev/null || true
  session_pid=""
  # The session's own log and the panel's, for a run that fails.
  if [ -n "${session_artifacts:-}" ]; then
    mkdir -p "$session_artifacts"
    # (UKUI's settings daemon writes tens of thousands of lines a minute on Xvfb's one output: the last.)
    tail -n 3000 "$session_home/session.log" >"$session_artifacts/session.log" 2>/dev/null || true
    cp "$(panel_log)" "$session_artifacts/" 2>/dev/null || true
  fi
}

# start_recording_terminal FILE: the desktop's own terminal (Konsole, MATE Terminal, GNOME Terminal),
# started as from the desktop's menu,
# with a program that appends every byte it receives to FILE as cat -v shows it, each key as it comes
# (no line editing, no echo): Alt+1 that reaches it shows as "^[1" or "M-1". Sets terminal_window.
start_recording_terminal() {
  local file=$1 recorder=$session_home/recorder.sh class
  printf '#!/bin/sh\nstty -icanon -echo min 1\nexec cat -v >>"$1"\n' >"$recorder"
  chmod 755 "$recorder"
  : >"$file"
  own_files "$recorder" "$file"
  case "$session_name" in
    kde_x11) class=konsole
      as_from_desktop start_as_user "$session_home/terminal.log" konsole --nofork -e "$recorder" "$file" ;;
    ukui) class=mate-terminal
      as_from_desktop start_as_user "$session_home/terminal.log" mate-terminal --disable-factory -e "$recorder $file" ;;
    gnome_x11) class=gnome-terminal-server
      as_from_desktop start_as_user "$session_home/terminal.log" gnome-terminal --wait -- "$recorder" "$file" ;;
  esac
  terminal_shown() { xdotool search --onlyvisible --classname "$class" 2>/dev/null | grep . >/dev/null; }
  wait_for 30 terminal_shown || fail "the $class window did not appear ($(tail -n 3 "$session_home/terminal.log"))"
  terminal_window=$(xdotool search --onlyvisible --classname "$class" | tail -n 1)
  terminal_class=$class
}

# bar_strip: "X Y W H" of the desktop's own bar: the strip of the screen outside its work area (above
# it for GNOME's top bar, below it for the bottom panels of KDE and UKUI).
bar_strip() {
  local wx wy ww wh
  IFS=', ' read -r wx wy ww wh <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //')"
  if [ "$wy" -gt 0 ]; then echo "0 0 1920 $wy"; else echo "0 $((wy + wh)) 1920 $((1080 - wy - wh))"; fi
}

# tray_icon_box: "X Y W H" of the panel's icon in the desktop's bar, found by its blue: the columns of
# the bar with pixels of that blue, grouped into runs of neighbouring columns; the icon is the run that
# is between 10 and 40 pixels wide and high, the rightmost of them, in the tray at the bar's right end
# (KDE's folder and UKUI's start button have a like blue, at the left end; KDE's highlight of the
# active task's button too, but wider and thin). The icon is drawn by the desktop from the item's picture, not in a window
# of the panel's. Nothing when it is not shown.
tray_icon_box() {
  local x y w h
  read -r x y w h <<<"$(bar_strip)"
  import -window root -crop "${w}x${h}+${x}+${y}" -depth 8 txt:- 2>/dev/null |
    awk -F'[,: ()]+' -v ox="$x" -v oy="$y" -v width="$w" '
      NR > 1 && $5 > 200 && $3 < 100 && $4 > 100 {
        c = $1 + 0; n[c]++; if (!(c in top) || $2 < top[c]) top[c] = $2; if (!(c in bottom) || $2 > bottom[c]) bottom[c] = $2 }
      function run_end() {
        if (start >= 0 && last - start + 1 >= 10 && last - start + 1 <= 40 && y1 - y0 + 1 >= 10 && y1 - y0 + 1 <= 40) {
          found = (ox + start) " " (oy + y0) " " (last - start + 1) " " (y1 - y0 + 1) }
        start = -1 }
      END {
        start = -1
        for (c = 0; c <= width; c++) {
          if (c in n) {
            if (start < 0 || c > last + 2) { run_end(); start = c; y0 = top[c]; y1 = bottom[c] }
            last = c; if (top[c] < y0) y0 = top[c]; if (bottom[c] > y1) y1 = bottom[c]
          }
        }
        run_end()
        if (found != "") print found
      }'
}
tray_icon_shown() { [ -n "$(tray_icon_box)" ]; }
