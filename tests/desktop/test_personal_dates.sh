#!/usr/bin/env bash
# A 农历 birthday added as a person adds one, under icewm with the stand-in notification service on the
# run's session bus, with real clicks and keys through XTEST, checked by what a screen reader reads
# (AT-SPI), by the file written and by the notice the service gets:
# 1. Alt+1, a click on the date block: the month view. A right click on today's day, 添加纪念日: the 纪念日
#    window, its form on today.
# 2. A name typed, 历法 turned to 农历 (the form shows today's lunar date), the reminder time 00:00, 添加.
# 3. config/personal_dates.json holds the lunar date; the month view's day is read with the date's
#    line; the day's cell shows the mark (screenshot); the notice "今天是…" comes with 知道了 and 明天再提醒.
# 4. Meanwhile 导入放假通知: a short notice for next year typed in, 读取, 在月历中预览 (the preview reads
#    1月1日 as 元旦 休), 写入: holidays/<year>.json is written. A minute after the notice, no second one.
# Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_ARTIFACTS, NOTIFICATION_SERVICE (set by ctest).
source "$(dirname "$0")/lib.sh"
artifacts=$VANTOR_ARTIFACTS
month_title='Vantor的桌面工具 - 月历'
dates_title='Vantor的桌面工具 - 纪念日'
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
point_every_service_at http://127.0.0.1:9
mkdir -p "$artifacts"

today_name=$(date +%Y年%-m月%-d日)
# where TITLE NAME ROLE: the centre of the object on the screen, as "X Y".
where() {
  local at
  at=$(/usr/bin/python3 "$screen_reader" "$1" "$2" "$3" | awk '{print int($1 + $3 / 2), int($2 + $4 / 2)}')
  if [ -z "$at" ]; then
    read_aloud "$1"
    fail "the screen reader finds no $3 '$2' in '$1'; it reads: $(tr '\n' '|' <"$said")"
  fi
  echo "$at"
}
# today_cell: the centre of today's day in the month view (a push button whose name begins with it).
today_cell() {
  /usr/bin/python3 "$screen_reader" --buttons "$month_title" | awk -F'\t' -v d="$today_name " \
    'index($1, d) == 1 { split($2, g, " "); print int(g[1] + g[3] / 2), int(g[2] + g[4] / 2); exit }' | grep .
}
click_at() {
  xdotool mousemove $1 $2
  sleep 0.1
  xdotool click ${3:-1}
}

start_desktop 1366 768 icewm tray
notices=$(new_temp_dir)/notices.txt
"$NOTIFICATION_SERVICE" actions >"$notices" 2>&1 &
pids+=($!)
wait_for 5 grep -q '^ready' "$notices" || fail "the stand-in notification service did not start: $(cat "$notices")"
start_parked_panel
in_x=$((1366 - 400))
xdotool key alt+1
wait_for 3 panel_x_is $in_x || fail "Alt+1 did not slide the panel in (x = $(panel_x))"
xdotool mousemove $((in_x + 110)) 50 click 1
wait_for 10 window_named "$month_title" || fail "a click on the date block opened no month view"
must_read "$month_title" $'^push button\t'"$today_name"

# 1. Today's day: right click, 添加纪念日.
wait_for 5 today_cell || fail "the screen reader finds no day named $today_name"
read -r cx cy <<<"$(today_cell)"
click_at "$cx" "$cy" 3
wait_for 3 menu_open 20 || fail "a right click on today's day opened no menu"
sleep 0.2
xdotool key Down
sleep 0.1
xdotool key Return
wait_for 10 window_named "$dates_title" || fail "添加纪念日 opened no 纪念日 window"
dates_window=$(window_named "$dates_title")
wait_for 3 has_focus "$dates_window" || fail "the 纪念日 window does not have the keyboard"
echo "a right click on today's day, 添加纪念日: the 纪念日 window"

# 2. The form, as a person fills it in.
xdotool type --delay 80 '妈妈生日'
must_read "$dates_title" $'^text\t名称\t妈妈生日'
# A combo box is read by the entry it shows: 历法 is the one that shows 公历.
read -r x y <<<"$(where "$dates_title" 公历 'combo box')"
click_at "$x" "$y"
sleep 0.4
xdotool key Down Return
must_read "$dates_title" $'^combo box\t农历'
read_aloud "$dates_title"
# The form's combo boxes in order: 类型, 历法, 月, 日.
month_text=$(awk -F'\t' '$1 == "combo box" {n++; if (n == 3) print $2}' "$said")
day_text=$(awk -F'\t' '$1 == "combo box" {n++; if (n == 4) print $2}' "$said")
[ -n "$month_text" ] && [ -n "$day_text" ] || fail "the form shows no lunar month and day: $(tr '\n' '|' <"$said")"
echo "历法 农历: the form shows today as $month_text$day_text"
# The time's hour: a click on its left part, then Down nine times (09 to 00), as a person steps it.
read -r x y w h <<<"$(/usr/bin/python3 "$screen_reader" "$dates_title" 提醒时刻 'spin button')"
click_at $((x + 8)) $((y + h / 2))
xdotool key --delay 60 Down Down Down Down Down Down Down Down Down
must_read "$dates_title" $'^spin button\t提醒时刻\t00:00'
read -r x y <<<"$(where "$dates_title" 添加 'push button')"
click_at "$x" "$y"
must_read_text "$dates_title" '已添加: 妈妈生日'
echo "添加: the date is in the list"

# 3. The file, the month view, the notice.
grep -q '"calendar": "lunar"' "$work/config/personal_dates.json" || fail "the file holds no lunar date: $(cat "$work/config/personal_dates.json")"
line="妈妈生日 (农历$month_text$day_text)"
must_read_text "$month_title" "$today_name"
read_aloud "$month_title"
grep -F "$today_name" "$said" | grep -Fq "$line" || fail "today's day is not read with '$line': $(grep -F "$today_name" "$said")"
echo "the month view reads today's day with '$line'"
month_window=$(window_named "$month_title")
import -window root -crop "$(window_geometry "$month_window" | awk '{print $3 "x" $4 "+" $1 "+" $2}')" "$artifacts/personal-date-mark.png"
wait_for 10 grep -q '^notify' "$notices" || fail "no notice came: $(cat "$notices")"
notice=$(grep '^notify' "$notices" | sed -n 1p)
[ "$(cut -f6 <<<"$notice")" = 纪念日提醒 ] || fail "the notice's summary: $notice"
cut -f7 <<<"$notice" | grep -Fq "今天是$line" || fail "the notice's body: $notice"
[ "$(cut -f8 <<<"$notice")" = 'done,知道了,tomorrow,明天再提醒' ] || fail "the notice's actions: $notice"
notice_at=$SECONDS
echo "the notice came: $(cut -f6,7 <<<"$notice")"

# 4. 导入放假通知, with a notice of next year's 元旦 typed as a person would paste it.
import_title='Vantor的桌面工具 - 导入放假通知'
year=$(($(date +%Y) + 1))
weekday=$(printf '一二三四五六日' | cut -c$(( ($(date -d "$year-01-01" +%u) - 1) * 3 + 1 ))-$(( $(date -d "$year-01-01" +%u) * 3 )))
read -r x y <<<"$(where "$month_title" 导入放假通知 'push button')"
click_at "$x" "$y"
wait_for 10 window_named "$import_title" || fail "导入放假通知 opened no window"
read -r x y <<<"$(where "$import_title" 通知全文 text)"
click_at "$x" "$y"
xdotool type --delay 60 "现将${year}年元旦的具体安排通知如下。"
xdotool key Return
xdotool type --delay 60 "一、元旦：1月1日（周${weekday}）放假，共1天。"
read -r x y <<<"$(where "$import_title" 读取 'push button')"
click_at "$x" "$y"
must_read_text "$import_title" "读到 $year 年的放假安排"
must_read_text "$import_title" "元旦: 放假 1月1日 (1天)"
read -r x y <<<"$(where "$import_title" 在月历中预览 'push button')"
click_at "$x" "$y"
preview_title="Vantor的桌面工具 - ${year}年放假安排预览"
wait_for 10 window_named "$preview_title" || fail "在月历中预览 opened no month view"
must_read "$preview_title" $'^push button\t'"${year}年1月1日 元旦 休"
xdotool key Escape
wait_for 3 eval '! window_named "$preview_title"' || fail "Esc did not close the preview"
[ ! -e "$work/holidays/$year.json" ] || fail "the year file was written before 写入"
read -r x y <<<"$(where "$import_title" 写入 'push button')"
click_at "$x" "$y"
must_read_text "$import_title" "已写入"
/usr/bin/python3 -c 'import json, sys; f = json.load(open(sys.argv[1], encoding="utf-8"));
assert f["year"] == int(sys.argv[2]) and f["days"] == [{"name": "元旦", "date": sys.argv[2] + "-01-01", "isOffDay": True}]' \
  "$work/holidays/$year.json" "$year" || fail "the year file: $(cat "$work/holidays/$year.json" 2>/dev/null)"
wait_for 5 grep -q "放假通知已导入: 节假日年度文件 $year 已更新" "$work/log.log" || fail "the panel did not take the year file"
echo "导入放假通知: typed, read, previewed ($year年1月1日 元旦 休), written to holidays/$year.json"

while [ $((SECONDS - notice_at)) -lt 61 ]; do sleep 1; done  # a minute on: no second notice
[ "$(grep -c '^notify' "$notices")" = 1 ] || fail "the reminder came again: $(cat "$notices")"
echo "the notice came once"
quit_from_tray_menu
wait_exit "$panel_pid" 5
[ "$exit_code" = 0 ] || fail "退出 ended the panel with '$exit_code'"
