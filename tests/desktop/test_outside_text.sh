#!/usr/bin/env bash
# What a service sends is shown as text, never obeyed, as a person meets it under icewm with keys and
# clicks through XTEST: holiday kinds and a reading text in markup are read aloud (AT-SPI) as the very
# characters sent, a calendar picture that is an SVG is refused with the card's error box, and the local
# file that the markup and the SVG name is never opened (inotify watches it all along).
# Environment: VANTOR_PANEL, VANTOR_SOURCE, FIXTURE_SERVER (set by ctest).
source "$(dirname "$0")/lib.sh"

mark=$(new_temp_dir)/mark.png
convert -size 8x8 xc:red "$mark"
opens=$(new_temp_dir)/opens.txt
inotifywait -q -m -e open --format '%e %w' "$mark" >"$opens" 2>/dev/null &
pids+=($!)

start_fixture_server "$FIXTURE_SERVER" markup "$mark"
start_desktop 1920 1080 icewm
in_x=1520
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

start_parked_panel
click_panel_at() { xdotool mousemove $(($(panel_x) + $1)) "$2" click 1; }


xdotool key alt+1
wait_for 3 panel_x_is $in_x || fail "Alt+1 did not slide the panel in"
must_read_text "$PANEL_TITLE" '今天:   <i>工作日</i>'
echo "the holiday list: the kinds read as sent, tags and all"

click_panel_at 342 460 # Reading
sleep 0.5
click_panel_at 278 535 # 生活小窍门
wait_for 10 window_named 生活小窍门 || fail "the reading text's box did not open"
must_read_text 生活小窍门 "<b>粗体</b><img src=\"file://$mark\"><a href=\"file:///etc/passwd\">链接</a>"
xdotool key Return
wait_for 3 sh -c "! xdotool search --onlyvisible --name '^生活小窍门\$' >/dev/null 2>&1" || fail "Return did not close the box"
echo "the reading text's box: the markup read as sent"

xdotool key alt+1
wait_for 3 panel_x_is $in_x || fail "Alt+1 did not slide the panel in again"
click_panel_at 247 460 # Looking
sleep 0.5
click_panel_at 118 535 # 摸鱼人日历: the picture is an SVG
wait_for 10 window_named 错误信息 || fail "the error box did not open for an SVG picture"
must_read_text 错误信息 '获取摸鱼人日历失败,请稍后重试'
xdotool key Return
window_named 摸鱼人日历 && fail "a viewer opened for the SVG picture"
grep -q '只接受 PNG、JPEG、GIF、WebP、BMP' "$work/log.log" || fail "the log does not say why the picture was refused"
echo "the SVG picture: refused with the card's error box"

sleep 0.5
[ -s "$opens" ] && fail "the file named by the service was opened: $(cat "$opens")"
echo "the file the service named was never opened"
