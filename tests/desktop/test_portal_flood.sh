#!/usr/bin/env bash
# A flood from the bus costs the panel nothing. A stand-in portal on the run's own session bus sends
# SettingChanged 10,000 times a second for 10 s, dark and light in turn (then once more with values of
# other types among them), and last the dark look. Each time: the slid-in panel's clock moves within 1 s
# of the flood's end, the panel is dark then, its memory stays under 100 MB, and the flood adds fewer
# than 100 lines to log.log.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, APPEARANCE_PORTAL (set by ctest).
source "$(dirname "$0")/lib.sh"
bin=$VANTOR_PANEL src=$VANTOR_SOURCE

XDG_RUNTIME_DIR=$(new_temp_dir)
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
start_desktop 1366 768 icewm
control=$(new_temp_dir)/scheme
echo 2 >"$control"
portal_out=$(new_temp_dir)/portal
"$APPEARANCE_PORTAL" "$control" >"$portal_out" &
portal_pid=$!
pids+=($portal_pid)
wait_for 5 grep -q ready "$portal_out" || fail "the stand-in portal did not start"
start_parked_panel
wait_for 5 grep -q '外观: 浅色' "$work/log.log" || fail "the panel is not light on a light desktop"
(cd "$work" && exec timeout 10 "$bin" --show >/dev/null 2>&1) || fail "--show did not reach the panel"
wait_for 3 panel_x_is 966 || fail "the panel did not come in (x = $(panel_x))"

clock_sum() { region_sum $(($(panel_x) + 190)) 29 191 41; }
rss_kb() { awk '/^VmRSS:/{print $2}' "/proc/$panel_pid/status"; }

# flood plain|odd: one flood of 10 s, and what it cost.
flood() {
  local label=$1 lines_before lines_after max_rss=0 rss start end before ms moved=""
  local done_before
  done_before=$(grep -c 'flood done' "$portal_out" || true)
  lines_before=$(wc -l <"$work/log.log")
  printf 'flood 10000 10 %s\n1\n' "$label" >"$control"
  start=$SECONDS
  until [ "$(grep -c 'flood done' "$portal_out" || true)" -gt "$done_before" ]; do
    rss=$(rss_kb)
    [ "$rss" -le "$max_rss" ] || max_rss=$rss
    [ $((SECONDS - start)) -lt 30 ] || fail "$label: the flood did not end"
    sleep 0.2
  done
  end=$(date +%s%N)
  before=$(clock_sum)
  while [ $((($(date +%s%N) - end) / 1000000)) -lt 3000 ]; do
    if [ "$(clock_sum)" != "$before" ]; then
      moved=$((($(date +%s%N) - end) / 1000000))
      break
    fi
  done
  rss=$(rss_kb)
  [ "$rss" -le "$max_rss" ] || max_rss=$rss
  sleep 1
  lines_after=$(wc -l <"$work/log.log")
  echo "$label: clock moved $moved ms after the flood's end, RSS at most $((max_rss / 1024)) MB, $((lines_after - lines_before)) log lines"
  tail -n +"$((lines_before + 1))" "$work/log.log" | head -n 5
  [ -n "$moved" ] && [ "$moved" -le 1000 ] || fail "$label: the clock did not move within 1 s of the flood's end (${moved:-not in 3} s)"
  [ "$max_rss" -lt $((100 * 1024)) ] || fail "$label: RSS reached $((max_rss / 1024)) MB"
  [ $((lines_after - lines_before)) -lt 100 ] || fail "$label: the flood added $((lines_after - lines_before)) lines to log.log"
  tail -n +"$((lines_before + 1))" "$work/log.log" | grep -q '外观: 深色' || fail "$label: the last look (dark) was not taken"
}

flood plain
flood odd
echo "two floods of 100,000 changes: the panel kept up"
