#!/usr/bin/env bash
# The drinking reminder, the ring's menu and the record window's chart as a person meets them, with
# the reminder set to 1 minute in config/drink_reminder.json and real minutes of the clock. Three
# desktops run side by side, each with its own X server, session bus and panel, so that the waits for
# the minutes overlap (about 1.5 to 2.5 minutes in all):
#
# notices (icewm, 1366 x 768, a stand-in notification service that shows actions; goal 3, 1 cup):
#   a right click on the ring and 撤销一杯 store 0 cups for today at once, and again 0 at 0; the record
#   window shows the chart of the last 7 days at 96 dpi, read to a screen reader day by day; the
#   service receives one notice at each of the next two minutes, the second in place of the first,
#   and its 喝了一杯 stores one cup more in the record file.
# goal_met (icewm at 192 dpi, 2732 x 1536, the stand-in service; goal 3, 3 cups): the chart at 192 dpi;
#   through two minutes at which a reminder would fall due, with the person at the machine, the
#   service receives nothing; then 撤销一杯 at 3 stores 2.
# own_window (openbox with trayer, no notification service; reminders off in the file): the tray
#   entry 喝水提醒 switches them on and stores it; at the next minute the panel's own window comes up
#   beside the tray icon without taking the keyboard from the window in use, with the notice's text,
#   and closes by itself after 30 s; in the next one a click on 喝了一杯 stores one cup more.
#
# A person at the machine moves the pointer now and then: the reminder keeps quiet for someone away
# longer than its interval (the X screen saver extension's idle time).
# Usage: test_drink_reminder.sh [notices|goal_met|own_window]   (no argument: all three side by side)
# Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_ARTIFACTS, NOTIFICATION_SERVICE, TYPING_TARGET,
# SELECTION_OWNER (set by ctest).
source "$(dirname "$0")/lib.sh"
artifacts=$VANTOR_ARTIFACTS
record_title='Vantor的桌面工具 - 喝水记录'
reminder_title='Vantor的桌面工具 - 喝水提醒'
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
point_every_service_at http://127.0.0.1:9
mkdir -p "$artifacts"
today=$(date +%F)

# ---- Side by side ----
if [ $# -eq 0 ]; then
  began=$SECONDS
  parts=(notices goal_met own_window)
  part_pids=()
  for part in "${parts[@]}"; do
    bash "$0" "$part" > >(sed -u "s/^/[$part] /") 2>&1 &
    part_pids+=($!)
    pids+=($!)
  done
  status=0
  for i in "${!parts[@]}"; do
    if ! wait "${part_pids[$i]}"; then
      echo "FAIL: the part ${parts[$i]} failed" >&2
      status=1
    fi
  done
  pids=()
  echo "the three parts took $((SECONDS - began)) s side by side"
  exit $status
fi

# write_files WORK GOAL CUPS ENABLED: the settings files of a part: the reminder every minute of every
# day (on with ENABLED true), the goal, today's CUPS, and the last nine days' records with two missing
# (3 and 6 days ago), for the chart.
write_files() {
  local work=$1 records="" back
  mkdir -p "$work/config"
  printf '{"enabled": %s, "minutes": 1, "from": "00:00", "to": "23:59", "workdays_only": false}' "$4" \
    >"$work/config/drink_reminder.json"
  printf '{"drinking_count": %s, "view_message": "positive"}' "$2" >"$work/config/drinking_setting.json"
  for back in 9 8 7 5 4 2 1; do
    records+="{\"date\": \"$(date -d "-$back day" +%F)\", \"count\": $((back % 5))}, "
  done
  printf '[%s{"date": "%s", "count": %s}]' "$records" "$today" "$3" >"$work/config/drinking_config.json"
}

todays_count_is() { grep -Fq "{\"date\": \"$today\", \"count\": $2}" "$1/config/drinking_config.json"; }

# A person's pause: the pointer moves by a pixel every 10 s while a condition is awaited.
# wait_as_a_person SECONDS COMMAND...: as wait_for, with those moves.
wait_as_a_person() {
  local limit=$1
  shift
  local end=$((SECONDS + limit)) nudge=$((SECONDS + 10)) step=1
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    if [ $SECONDS -ge $nudge ]; then
      xdotool mousemove_relative -- $step 0
      step=$((-step))
      nudge=$((SECONDS + 10))
    fi
    sleep 0.2
  done
}
clock_past() { [ "$(date +%s)" -ge "$1" ]; }

# start_service LOG [plain]: the stand-in notification service on the part's session bus.
start_service() {
  "$NOTIFICATION_SERVICE" ${2:-actions} >"$1" 2>&1 &
  pids+=($!)
  wait_for 5 grep -q '^ready' "$1" || fail "the stand-in notification service did not start: $(cat "$1")"
}
notices_in() { grep -c '^notify' "$1" || true; }
notices_are() { [ "$(notices_in "$1")" = "$2" ]; }
# notice_field LOG N FIELD: a field of the Nth notice (1: seconds, 2: id, 3: replaces_id, 4: app,
# 5: summary, 6: body, 7: actions, 8: desktop-entry, 9: image size).
notice_field() { grep '^notify' "$1" | sed -n "${2}p" | cut -f $(($3 + 1)); }

# The ring's menu: two entries high, shorter than the tray menu.
ring_menu_open() { menu_open 30; }

# undo_on_ring X Y: a right click on the ring at X,Y and the menu's first entry, 撤销一杯.
undo_on_ring() {
  xdotool mousemove "$1" "$2" click 3
  wait_for 3 ring_menu_open || fail "a right click on the ring opened no menu"
  sleep 0.2
  xdotool key Down
  sleep 0.1
  xdotool key Return
  wait_for 3 eval '! ring_menu_open' || fail "the ring's menu did not close"
}

# open_record_window: the tray menu's 喝水记录 (the fifth entry). Sets record_window.
open_record_window() {
  click_tray_icon 3
  wait_for 3 menu_open || fail "the tray menu did not open"
  local i
  for i in 1 2 3 4 5; do
    xdotool key Down
    sleep 0.1
  done
  xdotool key Return
  wait_for 10 window_named "$record_title" || fail "the tray menu's 喝水记录 opened no window"
  record_window=$(window_named "$record_title")
}

# chart_drawn SHOT DPI: the window's chart (its upper part) is drawn: many colours, the bars in a
# colour of their own (the palette's highlight, blue in the default palette).
chart_drawn() {
  local shot=$1 scale=$(($2 / 96)) colours bars
  local crop="$((360 * scale))x$((240 * scale))+$((10 * scale))+$((40 * scale))"
  colours=$(convert "$shot" -crop "$crop" +repage -format '%k' info:)
  [ "$colours" -gt 20 ] || fail "the chart shows only $colours colours: $shot"
  bars=$(convert "$shot" -crop "$crop" +repage -fx 'b > r + 0.25 ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:)
  [ "$bars" -gt $((150 * scale * scale)) ] || fail "no bars in the chart ($bars pixels of the highlight): $shot"
}

shoot() {
  import -window root -crop "$(window_geometry "$2" | awk '{print $3 "x" $4 "+" $1 "+" $2}')" "$artifacts/$1"
  mogrify +repage "$artifacts/$1"
}

# cn_day DAYS_BACK: "1月3日 星期日", as the chart names a day.
cn_day() {
  local names=(日 一 二 三 四 五 六) d
  d=$(date -d "-$1 day" +%F)
  echo "$(date -d "$d" +%-m月%-d日) 星期${names[$(date -d "$d" +%w)]}"
}

# ---- notices ----
notices() {
  start_desktop 1366 768 icewm tray 96
  local service_log work in_x=966
  service_log=$(new_temp_dir)/service.txt
  start_service "$service_log"
  work=$(new_temp_dir)
  write_files "$work" 3 1 true
  start_parked_panel "$work"
  wait_for 10 grep -q '喝水提醒通过桌面的通知服务(stand-in 1.0)发出' "$work/log.log" ||
    fail "the log does not say that reminders go through the notification service: $(grep 喝水提醒 "$work/log.log")"

  xdotool key alt+1
  wait_for 3 panel_x_is $in_x || fail "Alt+1 did not slide the panel in (x = $(panel_x))"
  undo_on_ring $((in_x + 102)) 340
  wait_for 3 todays_count_is "$work" 0 || fail "撤销一杯 did not store 0 cups: $(cat "$work/config/drinking_config.json")"
  undo_on_ring $((in_x + 102)) 340
  sleep 0.5
  todays_count_is "$work" 0 || fail "撤销一杯 at 0 did not keep 0: $(cat "$work/config/drinking_config.json")"
  echo "a right click on the ring and 撤销一杯: today's record 1 -> 0 at once, and 0 stays 0"
  xdotool key alt+1
  wait_for 3 panel_x_is 1366 || fail "Alt+1 did not slide the panel out"

  open_record_window
  must_read "$record_title" $'^label\t'"$(cn_day 0) 0杯"
  must_read "$record_title" $'^label\t'"$(cn_day 3) 无记录"
  must_read "$record_title" $'^label\t'"$(cn_day 4) 4杯"
  sleep 0.3
  shoot chart-96-dpi.png "$record_window"
  chart_drawn "$artifacts/chart-96-dpi.png" 96
  echo "喝水记录: the chart of 7 days is drawn and read day by day: $artifacts/chart-96-dpi.png"

  wait_as_a_person 75 notices_are "$service_log" 1 || fail "no notice came within the first minute: $(cat "$service_log")"
  wait_as_a_person 75 notices_are "$service_log" 2 ||
    fail "no second notice came a minute after the first: $(cat "$service_log")"
  local first second gap id
  first=$(notice_field "$service_log" 1 1)
  second=$(notice_field "$service_log" 2 1)
  gap=$(awk -v a="$first" -v b="$second" 'BEGIN { printf "%d", b - a }')
  [ "$gap" -ge 55 ] && [ "$gap" -le 65 ] || fail "the two notices came $gap s apart, not a minute: $(cat "$service_log")"
  id=$(notice_field "$service_log" 1 2)
  [ "$(notice_field "$service_log" 1 3)" = 0 ] || fail "the first notice replaces another: $(cat "$service_log")"
  [ "$(notice_field "$service_log" 2 3)" = "$id" ] || fail "the second notice does not replace the first ($id): $(cat "$service_log")"
  [ "$(notice_field "$service_log" 2 5)" = 该喝水了 ] || fail "the summary is $(notice_field "$service_log" 2 5)"
  [ "$(notice_field "$service_log" 2 6)" = '今天已喝0杯,目标3杯' ] || fail "the body is $(notice_field "$service_log" 2 6)"
  [ "$(notice_field "$service_log" 2 7)" = 'drink,喝了一杯,later,稍后提醒' ] ||
    fail "the actions are $(notice_field "$service_log" 2 7)"
  [ "$(notice_field "$service_log" 2 8)" = vantor-desktop-tool ] || fail "no desktop-entry hint: $(cat "$service_log")"
  [ "$(notice_field "$service_log" 2 9)" != - ] || fail "no image-data hint: $(cat "$service_log")"
  echo "the service received one notice a minute, $gap s apart, the second in place of the first (id $id)"

  dbus-send --session --type=method_call --dest=org.freedesktop.Notifications /control \
    org.vantor.test.StandIn.Invoke "uint32:$id" string:drink
  wait_for 5 todays_count_is "$work" 1 || fail "喝了一杯 on the notice did not store a cup: $(cat "$work/config/drinking_config.json")"
  sleep 1
  todays_count_is "$work" 1 || fail "喝了一杯 stored more than one cup: $(cat "$work/config/drinking_config.json")"
  notices_are "$service_log" 2 || fail "more notices came: $(cat "$service_log")"
  [ "$(grep -c '喝水提醒通过桌面的通知服务' "$work/log.log")" = 1 ] || fail "the log says more than once which way reminders go"
  echo "喝了一杯 on the notice: today's record 0 -> 1"
}

# ---- goal_met ----
goal_met() {
  start_desktop 2732 1536 icewm tray 192
  local service_log work started in_x=1932
  service_log=$(new_temp_dir)/service.txt
  start_service "$service_log"
  work=$(new_temp_dir)
  write_files "$work" 3 3 true
  start_parked_panel "$work" "192 dpi"
  started=$(date +%s)
  wait_for 10 grep -q '通知服务(stand-in 1.0)' "$work/log.log" || fail "the log does not name the notification service"

  open_record_window
  must_read "$record_title" $'^label\t'"$(cn_day 0) 3杯"
  sleep 0.3
  shoot chart-192-dpi.png "$record_window"
  chart_drawn "$artifacts/chart-192-dpi.png" 192
  echo "喝水记录 at 192 dpi: $artifacts/chart-192-dpi.png"

  # The second minute after the start, and 5 s for its tick.
  local until=$(((started / 60 + 2) * 60 + 5))
  wait_as_a_person 150 clock_past "$until" || fail "the clock did not pass $until"
  notices_are "$service_log" 0 || fail "notices came while the goal was met: $(cat "$service_log")"
  echo "goal met (3 of 3): no notice through two minutes at which one would be due"

  click_tray_icon
  wait_for 3 panel_x_is $in_x || fail "a tray click did not slide the panel in at 192 dpi (x = $(panel_x))"
  undo_on_ring $((in_x + 204)) 680
  wait_for 3 todays_count_is "$work" 2 || fail "撤销一杯 at 3 did not store 2: $(cat "$work/config/drinking_config.json")"
  echo "撤销一杯 at 3: today's record 2"
}

# ---- own_window ----
own_window() {
  start_desktop 1366 768 openbox tray 96
  local work typed target window shown gone x y w h ix iy iw ih
  work=$(new_temp_dir)
  typed=$(new_temp_dir)/typed.txt
  write_files "$work" 8 1 false
  start_parked_panel "$work"
  "$TYPING_TARGET" "$typed" >/dev/null 2>&1 &
  pids+=($!)
  wait_for 10 window_named typing-target || fail "the typing target did not appear"
  target=$(window_named typing-target)

  click_tray_icon 3
  wait_for 3 menu_open || fail "the tray menu did not open"
  local i
  for i in 1 2 3 4 5 6; do
    xdotool key Down
    sleep 0.1
  done
  xdotool key Return
  wait_for 3 grep -q '"enabled": true' "$work/config/drink_reminder.json" ||
    fail "the tray entry 喝水提醒 did not switch reminders on: $(cat "$work/config/drink_reminder.json")"
  wait_for 10 grep -q '桌面没有可用的通知服务.*面板自己的小窗口' "$work/log.log" ||
    fail "the log does not say that reminders come in the panel's own window: $(grep 喝水提醒 "$work/log.log")"
  echo "the tray entry 喝水提醒 switched reminders on and stored it; no notification service on the bus"
  read -r x y w h <<<"$(window_geometry "$target")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  wait_for 3 has_focus "$target" || fail "a click into the typing target did not give it the keyboard"

  wait_as_a_person 75 window_named "$reminder_title" || fail "no reminder window came within a minute"
  shown=$SECONDS
  window=$(window_named "$reminder_title")
  must_read "$reminder_title" $'^label\t该喝水了'
  must_read "$reminder_title" $'^label\t今天已喝1杯,目标8杯'
  must_read "$reminder_title" $'^push button\t喝了一杯'
  has_focus "$target" || fail "the reminder window took the keyboard (it is on $(xdotool getwindowfocus))"
  read -r x y w h <<<"$(window_geometry "$window")"
  read -r ix iy iw ih <<<"$(tray_icon_geometry)"
  [ $((y + h)) -le "$iy" ] && [ $((x + w)) -eq $((ix + iw)) ] ||
    fail "the reminder window (${w}x$h at $x,$y) is not above the tray icon (${iw}x$ih at $ix,$iy)"
  sleep 0.3
  shoot reminder-window.png "$window"
  echo "the reminder window stands above the tray icon, read aloud, the keyboard left where it was: $artifacts/reminder-window.png"

  window_gone() { ! window_named "$reminder_title"; }
  wait_as_a_person 40 window_gone || fail "the reminder window did not close by itself"
  gone=$((SECONDS - shown))
  [ "$gone" -ge 28 ] && [ "$gone" -le 33 ] || fail "the reminder window closed after $gone s, not 30"
  echo "it closed by itself after $gone s"

  wait_as_a_person 60 window_named "$reminder_title" || fail "no second reminder window came"
  local bx by bw bh
  read -r bx by bw bh <<<"$(/usr/bin/python3 "$screen_reader" "$reminder_title" 喝了一杯 'push button')"
  [ -n "$bx" ] || fail "the screen reader finds no 喝了一杯 button"
  xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
  wait_for 3 window_gone || fail "喝了一杯 did not close the reminder window"
  wait_for 3 todays_count_is "$work" 2 || fail "喝了一杯 in the window did not store a cup: $(cat "$work/config/drinking_config.json")"
  [ "$(grep -c '面板自己的小窗口' "$work/log.log")" = 1 ] || fail "the log says more than once which way reminders go"
  echo "喝了一杯 in the next window: today's record 1 -> 2"
}

# The part's name goes into the name of its screenshot on failure.
wm=$1
"$1"
