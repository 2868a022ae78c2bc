#!/usr/bin/env bash
# The old title property (WM_NAME, read by older window managers, taskbars and xprop) says what the
# locale can show: under LC_ALL=C, plain ASCII ("Vantor V2.1.1") in place of mojibake; in a UTF-8 locale
# the full title. The UTF-8 title (_NET_WM_NAME) is the full title in both.
# Environment: VANTOR_PANEL, VANTOR_SOURCE (set by ctest).
source "$(dirname "$0")/lib.sh"
bin=$VANTOR_PANEL src=$VANTOR_SOURCE

XDG_RUNTIME_DIR=$(new_temp_dir)
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
start_display 1366 768
start_session_bus

# title_in LOCALE WANTED: the panel started under LC_ALL=LOCALE; WM_NAME must be WANTED exactly.
title_in() {
  local locale=$1 wanted=$2 wm_name net_wm_name
  local work
  work=$(new_temp_dir)
  cp -r "$src/resources/img" "$work/"
  (cd "$work" && exec env LC_ALL="$locale" "$bin" >"$work/stdout.txt" 2>"$work/stderr.txt") &
  panel_pid=$!
  pids+=($panel_pid)
  # Found by its process and the ASCII end of its title: under LC_ALL=C its old title has no Chinese.
  own_window() { xdotool search --pid "$panel_pid" --name 'V2\.1\.1$' | sed -n 1p | grep .; }
  wait_for 20 own_window || fail "LC_ALL=$locale: the panel window did not appear"
  # Read back as raw bytes, whatever the reader's locale.
  sleep 0.3
  wm_name=$(xprop -id "$(own_window)" WM_NAME | sed -n 's/^WM_NAME([A-Z_0-9]*) = "\(.*\)"$/\1/p')
  net_wm_name=$(xprop -id "$(own_window)" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
  echo "LC_ALL=$locale: WM_NAME \"$wm_name\", _NET_WM_NAME \"$net_wm_name\""
  [ "$wm_name" = "$wanted" ] || fail "LC_ALL=$locale: WM_NAME is \"$wm_name\", not \"$wanted\""
  [ "$net_wm_name" = "$PANEL_TITLE" ] || fail "LC_ALL=$locale: _NET_WM_NAME is \"$net_wm_name\""
  kill "$panel_pid"
  wait_exit "$panel_pid" 5
  [ "$exit_code" = 0 ] || fail "LC_ALL=$locale: the panel ended with $exit_code"
}

title_in C 'Vantor V2.1.1'
title_in C.UTF-8 "$PANEL_TITLE"
echo "WM_NAME is readable in both locales"
