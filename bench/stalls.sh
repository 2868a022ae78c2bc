#!/usr/bin/env bash
# How long the panel's GUI thread is held up while a person uses it: for each step, the longest time
# the thread spent between two looks at its events (a stall: nothing answers, paints or moves meanwhile)
# and how many stalls were over 16 ms (a frame at 60 Hz), and how many positions each slide of the panel
# reached (200 ms at 60 Hz: 12 frames).
#
# On one Xvfb (1920 x 1080, 96 dpi) with icewm and its tray, with every service on loopback
# (stall-services), it starts the panel and drives it with the pointer and keys: the start-up, a slide
# in by the tray icon, each card (微博热搜, 60秒读世界, the viewer of 摸鱼人日历 and of 必应每日一图, the
# 彩虹屁 box), a slide out and in while the hot-search answer arrives, and every window of the tray
# menu. It does so twice: with answers of the usual size and with the largest the caps let through.
# The stalls are seen by a probe preloaded into the panel (stall_probe.cpp; see bench/README.md).
#
# Usage: bench/stalls.sh [NAME=PANEL_BINARY ...]
#   Without arguments it measures the panel of the build folder; with several, each in turn, in one
#   run (a build of another commit is measured as it stands; its fetch helper must lie beside it).
#   STALLS_SIZES="usual largest" chooses the answer sizes; VANTOR_NO_BUILD=1 takes the build as it is.
#   For the figures of a 2-core machine: taskset -c 0,1 bench/stalls.sh ...
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOR_BUILD_DIR:-$root/build}"
export LC_ALL=C.UTF-8
[ -n "${VANTOR_NO_BUILD:-}" ] || "$root/scripts/build.sh" >/dev/null
waiter="$build/bench/wait-mapped"
probe="$build/bench/libstall-probe.so"
services="$build/bench/stall-services"
export SELECTION_OWNER="${SELECTION_OWNER:-$build/tests/selection_owner}"
for f in "$waiter" "$probe" "$services" "$SELECTION_OWNER"; do
  [ -e "$f" ] || { echo "missing $f (build with the tests: scripts/build.sh)" >&2; exit 1; }
done
panels=("$@")
[ ${#panels[@]} -gt 0 ] || panels=("this=$build/vantor-desktop-tool")
read -r -a sizes <<<"${STALLS_SIZES:-usual largest}"

# shellcheck source=../tests/desktop/lib.sh
source "$root/tests/desktop/lib.sh"
parked_x=1920
in_x=1520
# Where a person clicks, from the panel's left edge and the screen's top.
weibo_button=(54 460)
news_button=(150 460)
looking_button=(247 460)
reading_button=(342 460)
fish_button=(118 535)
everyday_button=(278 535)
rainbow_button=(278 595)
# The tray menu's windows, in the menu's order, with their titles (退出 is last and not opened).
menu_entries=("城市选择=Vantor的桌面工具 - 天气城市设置" "月历=Vantor的桌面工具 - 月历"
  "喝水设置=Vantor的桌面工具 - 喝水设置" "喝水记录=Vantor的桌面工具 - 喝水记录" "更新记录=更新记录" "说明=说明"
  "服务设置=Vantor的桌面工具 - 服务设置")

start_display 1920 1080
start_wm icewm

log=""
mark() { echo "step $(("$("$waiter" --now)" / 1000)) $1" >>"$log"; }
# (The panel stands at in_x whenever the run clicks it: no look at its position delays the click.)
click_panel_at() { xdotool mousemove $((in_x + $1)) "$2" click 1; }
# Brings the panel in with a click on the tray icon (a box or viewer slides it out), unmeasured.
panel_in() {
  panel_x_is $in_x && return 0
  mark -
  wait_for 3 panel_x_is $parked_x || true
  click_tray_icon
  wait_for 3 panel_x_is $in_x || fail "the panel did not come in"
  sleep 0.3
}
# close_window TITLE: Esc, as a person closes a box; a window that takes no Esc is closed by its
# window manager (Alt+F4).
close_window() {
  local id
  xdotool key Escape
  sleep 0.3
  if id=$(window_named "$1"); then
    xdotool windowactivate --sync "$id" key alt+F4 2>/dev/null || true
    wait_for 3 bash -c "! xdotool search --onlyvisible --name '^$1\$'" || fail "'$1' did not close"
  fi
  sleep 0.3
}

# run_panel NAME BINARY SIZE: one pass over every step; the probe's notes and the steps' marks go to
# $results/NAME-SIZE.log.
run_panel() {
  local name=$1 bin=$2 size=$3 work dir base
  dir=$(new_temp_dir)
  "$services" "$size" >"$dir/out" &
  local services_pid=$!
  pids+=($services_pid)
  wait_for 60 grep -q http "$dir/out" || fail "stall-services did not start"
  base=$(head -n 1 "$dir/out")
  point_every_service_at "$base"
  work=$(new_temp_dir)
  cp -r "$root/resources/img" "$work/"
  log="$results/$name-$size.log"
  : >"$log"
  mark start
  (cd "$work" && VANTOR_STALL_LOG="$log" LD_PRELOAD="$probe" exec "$bin" >/dev/null 2>&1) &
  panel_pid=$!
  pids+=($panel_pid)
  wait_for 20 panel_window || fail "the panel window did not appear"
  wait_for 10 tray_icon_docked || fail "no tray icon"
  mark tray-docked
  sleep 6
  mark "slide in"
  click_tray_icon
  wait_for 3 panel_x_is $in_x || fail "the tray icon did not bring the panel in"
  sleep 1

  mark 微博热搜
  click_panel_at "${weibo_button[@]}"
  sleep 2.5
  mark 60秒读世界
  click_panel_at "${news_button[@]}"
  sleep 2.5
  mark -
  click_panel_at "${looking_button[@]}"
  sleep 0.3
  local step
  for step in "摸鱼人日历:${fish_button[*]}" "必应每日一图:${everyday_button[*]}"; do
    panel_in
    [ "$step" = "${step#必应}" ] || { click_panel_at "${looking_button[@]}"; sleep 0.3; }
    mark "${step%%:*}"
    # shellcheck disable=SC2086
    click_panel_at ${step#*:}
    wait_for 10 window_named "${step%%:*}" || fail "no viewer for ${step%%:*}"
    sleep 0.8
    mark -
    close_window "${step%%:*}"
  done
  panel_in
  click_panel_at "${reading_button[@]}"
  sleep 0.3
  mark 彩虹屁
  click_panel_at "${rainbow_button[@]}"
  wait_for 10 window_named 彩虹屁 || fail "no box for 彩虹屁"
  sleep 0.8
  mark -
  close_window 彩虹屁

  panel_in
  # The hot-search page comes 300 ms after the click: the panel slides out as it arrives.
  mark "slide out and in, an answer arriving"
  click_panel_at "${weibo_button[@]}"
  sleep 0.22
  xdotool key alt+1
  wait_for 10 panel_x_is $parked_x || fail "Alt+1 did not slide the panel out"
  sleep 0.5
  xdotool key alt+1
  wait_for 3 panel_x_is $in_x || fail "Alt+1 did not bring the panel in"
  sleep 0.5

  local entry k=0 label title
  for entry in "${menu_entries[@]}"; do
    k=$((k + 1))
    label=${entry%%=*}
    title=${entry#*=}
    mark -
    sleep 0.3
    click_tray_icon 3
    wait_for 3 menu_open || fail "the tray menu did not open"
    sleep 0.3
    xdotool key --delay 60 $(for _ in $(seq $k); do printf 'Down '; done)
    sleep 0.2
    mark "$label"
    xdotool key Return
    wait_for 10 window_named "$title" || fail "'$title' did not open"
    sleep 0.8
    mark -
    close_window "$title"
  done
  mark end
  kill "$panel_pid" 2>/dev/null || true
  wait "$panel_pid" 2>/dev/null || true
  kill "$services_pid" 2>/dev/null || true
  wait "$services_pid" 2>/dev/null || true
}

# summary LOG: per step "STEP<TAB>LONGEST<TAB>OVER16[<TAB>FRAMES]", from the probe's notes.
summary() {
  awk -v parked=$parked_x -v in_x=$in_x '
    $1 == "step" { n++; at[n] = $2 / 1000; $1 = ""; $2 = ""; sub(/^  /, ""); name[n] = $0; next }
    $1 == "first_poll" { first = $2; next }
    $1 == "stall" { s++; st[s] = $2; sd[s] = $3; next }
    $1 == "move" && $4 >= in_x && $4 <= parked { m++; mt[m] = $2; mx[m] = $4; next }
    END {
      printf "before the event loop\t%.0f\t-\n", first - at[1]
      for (i = 1; i < n; i++) {
        if (name[i] == "-" || name[i] == "tray-docked") continue
        from = at[i]; to = at[i + 1]
        if (name[i] == "start") { from = first; to = at[1] + 6000; name[i] = "start, first 6 s" }
        longest = 0; over = 0
        for (k = 1; k <= s; k++) if (st[k] >= from && st[k] < to) {
          if (sd[k] > longest) longest = sd[k]
          if (sd[k] > 16) over++
        }
        frames = ""; slides = 0; count = 0; last = -1
        for (k = 1; k <= m; k++) if (mt[k] >= from && mt[k] < to) {
          if (last >= 0 && mt[k] - last > 150) { frames = frames (slides ? "+" : "") count; slides++; count = 0 }
          count++; last = mt[k]
        }
        if (count) frames = frames (slides ? "+" : "") count
        printf "%s\t%.0f\t%d\t%s\n", name[i], longest, over, frames
      }
    }' "$1"
}

results=$(new_temp_dir)
keep="$build/bench/stalls"
mkdir -p "$keep"
for size in "${sizes[@]}"; do
  for p in "${panels[@]}"; do
    echo "measuring ${p%%=*} with answers of the $size size" >&2
    run_panel "${p%%=*}" "${p#*=}" "$size"
    cp "$results/${p%%=*}-$size.log" "$keep/"
  done
done

# One table: a row per step, a column per panel and size: "longest ms (stalls over 16 ms)", and the
# positions each slide of the step reached.
header="step"
for size in "${sizes[@]}"; do for p in "${panels[@]}"; do header+="|${p%%=*}, $size"; done; done
echo "$header|"
echo "$header|" | sed 's/[^|]*/---/g'
first_log="$results/${panels[0]%%=*}-${sizes[0]}.log"
mapfile -t steps < <(summary "$first_log" | cut -f1)
for step in "${steps[@]}"; do
  line="$step"
  for size in "${sizes[@]}"; do
    for p in "${panels[@]}"; do
      cell=$(summary "$results/${p%%=*}-$size.log" | awk -F'\t' -v s="$step" '$1 == s {
        if ($3 == "-") printf "%s ms", $2; else printf "%s ms (%s)", $2, $3; if ($4 != "") printf ", slides %s", $4 }')
      line+="|$cell"
    done
  done
  echo "$line|"
done
echo "(longest stall of the step, and in brackets the stalls over 16 ms; 'slides' gives the positions"
echo " each slide of the panel reached, 12 or more when no frame was lost; logs in $keep)"
