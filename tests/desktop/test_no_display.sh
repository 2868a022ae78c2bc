#!/usr/bin/env bash
# Without an X display (no DISPLAY, or a Wayland session without XWayland, or a display that does not
# answer) the panel does not crash: it says why on standard error and in log.log, and ends with code 1.
# Environment: VANTOR_PANEL (set by ctest).
source "$(dirname "$0")/lib.sh"

check_refusal() {
  local what=$1
  shift
  local work
  work=$(new_temp_dir)
  set +e
  (cd "$work" && env -u QT_QPA_PLATFORM "$@" "$VANTOR_PANEL" >"$work/stdout.txt" 2>"$work/stderr.txt")
  local code=$?
  set -e
  [ "$code" = 1 ] || fail "$what: exit code $code, expected 1 ($(head -c 300 "$work/stderr.txt"))"
  [ "$(grep -c 'Vantor的桌面工具需要X11桌面(或XWayland)' "$work/stderr.txt")" = 1 ] ||
    fail "$what: standard error does not say it once: $(cat "$work/stderr.txt")"
  grep -q 'ERROR\] Vantor的桌面工具需要X11桌面(或XWayland)' "$work/log.log" || fail "$what: log.log does not say it"
  echo "$what: $(grep -o '需要X11.*' "$work/log.log")"
}

check_refusal "no DISPLAY" env -u DISPLAY -u WAYLAND_DISPLAY
check_refusal "Wayland without XWayland" env -u DISPLAY WAYLAND_DISPLAY=wayland-0
check_refusal "a display that does not answer" env DISPLAY=:65001
