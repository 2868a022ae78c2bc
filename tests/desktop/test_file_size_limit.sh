#!/usr/bin/env bash
# Under a file size limit (ulimit -f) the panel is not killed by SIGXFSZ: its writes fail with the
# system's reason, which it reports, and it runs on. (No display needed: the offscreen platform.)
# Environment: VANTOR_PANEL, VANTOR_SOURCE (set by ctest).
source "$(dirname "$0")/lib.sh"
work=$(new_temp_dir)
cp -r "$VANTOR_SOURCE/resources/img" "$work/"
# The limit holds for every file the panel writes, standard error redirected to a file too: its
# standard error goes through a pipe to a writer outside the limit.
(
  cd "$work"
  echo "$BASHPID" >"$work/pid"
  ulimit -f 0
  exec env QT_QPA_PLATFORM=offscreen "$VANTOR_PANEL" 2>&1 >/dev/null
) | cat >"$work/stderr.txt" &
pids+=($!)
wait_for 5 test -s "$work/pid" || fail "the panel did not start"
panel_pid=$(cat "$work/pid")
pids+=($panel_pid)
wait_for 10 grep -q 'File too large' "$work/stderr.txt" || fail "no write failure was reported: $(head -c 500 "$work/stderr.txt")"
sleep 1
kill -0 "$panel_pid" 2>/dev/null || fail "the panel died under the file size limit"
grep -m 1 'File too large' "$work/stderr.txt"
kill -TERM "$panel_pid"
wait_for 5 sh -c "! kill -0 $panel_pid 2>/dev/null" || fail "the panel did not end on SIGTERM"
echo "alive under ulimit -f 0, the writes failed with their reason"
