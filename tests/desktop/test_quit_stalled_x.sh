#!/usr/bin/env bash
# A quit ends cleanly whatever the X server does meanwhile. The panel is asked to end (SIGTERM, as at a
# log-out) while its X server is stopped (SIGSTOP): the server comes back after a second, 30 times in a
# row, and three times it never comes back before the panel has ended. Every time: the panel ends with code 0
# within 2 s of the signal (no crash, no hang), log.log has the end line, the lock and the socket are gone.
# Environment: VANTOR_PANEL, VANTOR_SOURCE (set by ctest). VANTOR_QUIT_ROUNDS sets the number of rounds.
source "$(dirname "$0")/lib.sh"
bin=$VANTOR_PANEL src=$VANTOR_SOURCE
rounds=${VANTOR_QUIT_ROUNDS:-30}

XDG_RUNTIME_DIR=$(new_temp_dir)
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
start_display 1366 768
start_session_bus
work=$(new_temp_dir)

lock_or_socket() { find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'vantor-desktop-tool-*' | grep .; }

# quit_round N STALL: starts the panel, stops the X server, sends SIGTERM, and lets the server go on
# after STALL seconds ("never": only once the panel has ended or 2 s have passed).
quit_round() {
  local n=$1 stall=$2 start ms ends
  rm -f "$work/log.log"
  start_panel "$bin" "$src" "$work"
  wait_for 10 lock_or_socket || fail "round $n: no lock or socket in $XDG_RUNTIME_DIR"
  # The listener of global keys is running (it opens its connections once the panel stands).
  sleep 0.3
  kill -STOP "$xvfb_pid"
  start=$(date +%s%N)
  kill -TERM "$panel_pid"
  if [ "$stall" = never ]; then
    # Timed to the millisecond (wait_exit counts whole seconds).
    while kill -0 "$panel_pid" 2>/dev/null && [ $((($(date +%s%N) - start) / 1000000)) -lt 2000 ]; do sleep 0.02; done
    kill -0 "$panel_pid" 2>/dev/null && exit_code=timeout || { exit_code=0; wait "$panel_pid" || exit_code=$?; }
    kill -CONT "$xvfb_pid"
  else
    sleep "$stall"
    kill -CONT "$xvfb_pid"
    wait_exit "$panel_pid" 5
  fi
  ms=$((($(date +%s%N) - start) / 1000000))
  [ "$exit_code" != timeout ] || { kill -KILL "$panel_pid" 2>/dev/null; fail "round $n: the panel had not ended 2 s after SIGTERM with the X server stopped ($stall)"; }
  [ "$exit_code" = 0 ] || fail "round $n: the panel ended with code $exit_code after $ms ms (stderr: $(tail -n 5 "$work/stderr.txt" | tr '\n' '|'))"
  [ "$ms" -le 2000 ] || fail "round $n: the quit took $ms ms"
  ends=$(grep -c 'Vantor的桌面工具V[0-9.]*已退出$' "$work/log.log" || true)
  [ "$ends" = 1 ] || fail "round $n: $ends end lines in log.log ($(tail -n 3 "$work/log.log" | tr '\n' '|'))"
  ! lock_or_socket >/dev/null || fail "round $n: left behind: $(lock_or_socket | tr '\n' ' ')"
  echo "round $n (X stopped for $stall s): code 0 after $ms ms, end line written, lock and socket gone"
}

for n in $(seq 1 "$rounds"); do quit_round "$n" 1; done
for n in 1 2 3; do quit_round "$((rounds + n))" never; done
echo "$((rounds + 3)) quits with a stopped X server: all clean"
