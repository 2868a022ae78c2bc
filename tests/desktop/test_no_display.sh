#!/usr/bin/env bash
# Without an X display (no DISPLAY, or a Wayland session without XWayland, or a display that does not
# answer, also where the toolkit's own connection is the one refused) the panel does not crash: it says why on standard error and in log.log, and ends with code 1.
# The log is the one the panel would use: in its data folder when started from an ordinary folder (as
# from the menu), in the start folder when that holds img/.
# Environment: VANTOR_PANEL (set by ctest).
source "$(dirname "$0")/lib.sh"

# check_refusal WHAT LAYOUT ENV...: LAYOUT is "home" (started in an empty home folder) or "img/" (in a
# folder with img/).
check_refusal() {
  local what=$1 layout=$2
  shift 2
  local work log
  work=$(new_temp_dir)
  mkdir -p "$work/home"
  log=$work/home/.local/share/vantor-desktop-tool/log.log
  if [ "$layout" = img/ ]; then
    mkdir -p "$work/home/img"
    log=$work/home/log.log
  fi
  set +e
  (cd "$work/home" && env -u QT_QPA_PLATFORM -u XDG_DATA_HOME HOME="$work/home" "$@" "$VANTOR_PANEL" \
    >"$work/stdout.txt" 2>"$work/stderr.txt")
  local code=$?
  set -e
  [ "$code" = 1 ] || fail "$what: exit code $code, expected 1 ($(head -c 300 "$work/stderr.txt"))"
  [ "$(grep -c 'Vantor的桌面工具需要X11桌面(或XWayland)' "$work/stderr.txt")" = 1 ] ||
    fail "$what: standard error does not say it once: $(cat "$work/stderr.txt")"
  grep -q 'ERROR\] Vantor的桌面工具需要X11桌面(或XWayland)' "$log" || fail "$what: $log does not say it"
  # Each line, the last too, ends with its line end (a terminal's prompt then starts on a line of its own).
  [ "$(tail -c 1 "$work/stderr.txt" | od -An -tx1 | tr -d ' ')" = 0a ] ||
    fail "$what: standard error's last line has no line end: $(tail -c 40 "$work/stderr.txt" | od -c | tr '\n' ' ')"
  ! grep -q 'Reinstalling' "$work/stderr.txt" || fail "$what: the toolkit's abort and its advice to reinstall"
  echo "$what: $(grep -o '需要X11.*' "$log")"
}

check_refusal "no DISPLAY" home env -u DISPLAY -u WAYLAND_DISPLAY
check_refusal "Wayland without XWayland" home env -u DISPLAY WAYLAND_DISPLAY=wayland-0
check_refusal "a display that does not answer" home env DISPLAY=:65001
check_refusal "no DISPLAY, in a folder with img/" img/ env -u DISPLAY -u WAYLAND_DISPLAY
# The toolkit's own connection failing (here on a display chosen for it, past the panel's own check):
# the same clear line, code 1, not the toolkit's abort (134) with its advice to reinstall.
check_refusal "the toolkit's own X connection refused" home env QT_QPA_PLATFORM=xcb DISPLAY=:65001
