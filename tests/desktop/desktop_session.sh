#!/usr/bin/env bash
# The panel in a whole desktop session as our users run it (desktop_sessions.sh brings it up: KDE
# Plasma X11, UKUI, or GNOME X11 with the AppIndicator extension), installed for the session's user and
# started from its menu entry by the desktop's own launcher, driven only by pointer moves, clicks and
# keys through XTEST, and checked by what is on screen. Each case is told PASS or FAIL on a line of its
# own; the run fails at its end when one of them failed, so that one run shows every case.
#
# 1. Ten cycles: a click into the desktop's terminal; the tray icon (GNOME: its menu's first entry
#    "显示面板", and in every other cycle a double click on the icon) slides the panel in within a second,
#    and the keyboard with it: the input focus is on the panel, and the letters typed next do not reach
#    the terminal; a click into the terminal slides the panel out within a second.
# 2. Alt+1 in the terminal, which records what it receives: it slides the panel in and out, and nothing
#    of it arrives there. The same with a desktop shortcut bound to "vantor-desktop-tool --toggle"
#    (GNOME: a custom keybinding, as the README tells GNOME users; set while the panel runs, and again
#    with the panel started after it): one press, one toggle.
# 3. A notification (notify-send) while the panel is in is shown above it: the notification's window
#    stands above the panel's, and the screen's pixels where it stands change from the panel's.
# 4. UKUI: a live switch to ukui-dark turns the panel's background dark, and back to ukui-default light.
# The session is then logged out; the panel ends with it, and what the session left running is ended.
#
# Usage: desktop_session.sh kde_x11|ukui|gnome_x11
# Environment: VANTOR_PANEL, VANTOR_SOURCE, VANTOR_ARTIFACTS, FIXTURE_SERVER, SELECTION_OWNER (set by
# ctest); VANTOR_PANEL_BUILD, a build folder whose panel to run in place of VANTOR_PANEL's.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop_sessions.sh"
desktop=$1
wm=session-$desktop # names the screenshot of a failure
artifacts=${VANTOR_ARTIFACTS:-$run_temp_dir}/session-$desktop
# This run's screenshots and logs only: none left from an earlier run.
rm -rf "$artifacts"
mkdir -p "$artifacts"
session_artifacts=$artifacts
run_start=$SECONDS
parked_x=1920

failures=()
# pass CASE TEXT / failed CASE TEXT: the case's outcome on a line of its own.
pass() { echo "PASS $1: $2"; }
failed() {
  echo "FAIL $1: $2"
  failures+=("$1")
  screenshot "$artifacts/failed-$1.png" 2>/dev/null || true
}

start_fixture_server "$FIXTURE_SERVER"
start_desktop_session "$desktop"
echo "$desktop: session up after $((SECONDS - run_start)) s on $DISPLAY"
typed=$session_home/typed.txt
start_recording_terminal "$typed"
echo "terminal: $terminal_class (window $terminal_window, $(window_geometry "$terminal_window"))"
launch_panel
wait_for 10 panel_x_is $parked_x || fail "the panel is not parked at x = $parked_x ($(panel_geometry))"
panel=$(panel_window)
wait_for 30 tray_icon_shown || fail "the panel's icon is not shown in the desktop's bar ($(bar_strip))"
read -r ix iy iw ih <<<"$(tray_icon_box)"
echo "panel window $panel: $(xprop -id "$panel" _NET_WM_WINDOW_TYPE _NET_WM_STATE | tr '\n' ' ')$(xwininfo -id "$panel" | grep 'Override Redirect')"
echo "tray icon at $ix,$iy (${iw}x$ih) in the bar $(bar_strip)"
echo "the panel runs with: $(tr '\0' '\n' <"/proc/$session_panel_pid/environ" | grep -E '^(QT_QPA_PLATFORM|QT_QPA_PLATFORMTHEME|SESSION_MANAGER|XDG_CURRENT_DESKTOP|LANG)=' | sort | tr '\n' ' ')"

panel_in() {
  local x w
  read -r x _ w _ <<<"$(panel_geometry)"
  [ "$x" -lt $parked_x ] && [ $((x + w)) = $parked_x ]
}
active_window() { xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}'; }
focus_state() { echo "focus $(xdotool getwindowfocus 2>/dev/null), _NET_ACTIVE_WINDOW $(active_window), panel $(printf '0x%x' "$panel"), terminal $(printf '0x%x' "$terminal_window")"; }
click_terminal() {
  local x y w h
  read -r x y w h <<<"$(window_geometry "$terminal_window")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
# ms_since START: milliseconds since START (date +%s%N).
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }
# park: the panel out before a case, by its own command line if a case left it in (that is no
# person's input, only the starting point of the next case).
park() {
  panel_x_is $parked_x && return 0
  in_session vantor-desktop-tool --hide >/dev/null 2>&1 || true
  wait_for 3 panel_x_is $parked_x || fail "the panel could not be parked again (x = $(panel_x))"
}

# The GNOME tray menu, read where the shell draws it: "LABEL X Y W H" of its first entry.
first_menu_entry() {
  shell_eval 'let area = imports.ui.main.panel.statusArea, r = "";
    for (let k in area) if (k.startsWith("appindicator-") && area[k].menu.isOpen) {
      let item = area[k].menu.box.get_children().find(c => c.visible && c.label);
      if (item) { let [x, y] = item.get_transformed_position(), [w, h] = item.get_transformed_size();
        r = [item.label.text, Math.round(x), Math.round(y), Math.round(w), Math.round(h)].join(" "); } }
    r' | sed -n "s/^(true, '\"\(.*\)\"')$/\1/p" | grep .
}

# bring_in HOW: the person's way in: "icon" (a click on the tray icon), "menu" (GNOME: the icon's
# menu, then its first entry), "double" (a double click on the icon). False, with why in $why, when
# there was no such way.
bring_in() {
  case "$1" in
    icon) xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1 ;;
    double) xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click --repeat 2 --delay 80 1 ;;
    menu)
      xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
      local entry label ex ey ew eh
      wait_for 3 first_menu_entry || { why="no tray menu opened"; return 1; }
      # The menu opens with an animation: the entry where it comes to rest, as a person sees it.
      menu_at_rest() {
        local a b
        a=$(first_menu_entry) && sleep 0.15 && b=$(first_menu_entry) && [ "$a" = "$b" ]
      }
      wait_for 2 menu_at_rest || true
      entry=$(first_menu_entry)
      read -r label ex ey ew eh <<<"$entry"
      if [ "$label" != 显示面板 ]; then
        why="the menu's first entry is '$label', not 显示面板"
        xdotool key Escape
        return 1
      fi
      # Onto the entry, then the click, as a person's pointer comes to rest on it: the shell's menu
      # takes a click only on the entry the pointer has come over.
      xdotool mousemove $((ex + ew / 2)) $((ey + eh / 2))
      sleep 0.3
      xdotool click 1
      ;;
  esac
}

# panel_in_noting_x: panel_in, keeping in least_x the least x seen since least_x was last emptied (a
# panel that came in and went out again at once, or never moved).
least_x=""
panel_in_noting_x() {
  local x
  x=$(panel_x) || return 1
  [ -n "$least_x" ] && [ "$least_x" -le "$x" ] || least_x=$x
  panel_in
}

# ---- 1. Ten cycles of terminal, tray, panel with the keyboard, terminal ----
cycles_ok=0
cycle_notes=()
for cycle in $(seq 1 10); do
  park
  how=icon
  if [ "$desktop" = gnome_x11 ]; then if [ $((cycle % 2)) = 1 ]; then how=menu; else how=double; fi; fi
  click_terminal
  if ! wait_for 3 has_focus "$terminal_window"; then
    cycle_notes+=("$cycle: a click into the terminal did not give it the keyboard ($(focus_state))")
    continue
  fi
  before=$(wc -c <"$typed")
  start=$(date +%s%N)
  why="" least_x=""
  if ! bring_in $how; then
    cycle_notes+=("$cycle ($how): $why")
    continue
  fi
  if ! wait_for 1 panel_in_noting_x; then
    screenshot "$artifacts/cycle-$cycle-not-in.png"
    cycle_notes+=("$cycle ($how): the panel did not come in within a second (x = $(panel_x); the least x seen meanwhile: $least_x)")
    continue
  fi
  in_ms=$(ms_since "$start")
  if ! wait_for 1 has_focus "$panel"; then
    cycle_notes+=("$cycle ($how): in after $in_ms ms without the keyboard: $(focus_state)")
    # A person then types and clicks elsewhere: does anything take the panel out?
    xdotool type --delay 30 zq
    sleep 0.3
    click_terminal
    if wait_for 1 panel_x_is $parked_x; then cycle_notes+=("  ... a click into the terminal still took it out")
    else cycle_notes+=("  ... and a click into the terminal left it in (x = $(panel_x))"); fi
    continue
  fi
  [ "$cycle" != 1 ] || echo "  cycle 1, the panel in with the keyboard after $in_ms ms: $(focus_state)"
  xdotool type --delay 30 zq
  sleep 0.3
  if [ "$(wc -c <"$typed")" != "$before" ]; then
    cycle_notes+=("$cycle ($how): letters typed with the panel's focus reached the terminal: '$(tail -c 20 "$typed")'")
    continue
  fi
  click_terminal
  start=$(date +%s%N)
  if ! wait_for 1 panel_x_is $parked_x; then
    note="$cycle ($how): a click into the terminal did not slide the panel out within a second (x = $(panel_x); $(focus_state))"
    if wait_for 3 panel_x_is $parked_x; then note="$note; out after $(ms_since "$start") ms"; fi
    cycle_notes+=("$note")
    continue
  fi
  cycles_ok=$((cycles_ok + 1))
  [ "$cycle" != 1 ] || screenshot "$artifacts/cycle-1-out.png"
done
if [ $cycles_ok = 10 ]; then
  pass cycles "10 of 10: in with the keyboard (focus on the panel, nothing typed reached the terminal), out on a click into the terminal"
else
  failed cycles "$cycles_ok of 10 passed"
fi
for note in "${cycle_notes[@]}"; do echo "  cycle $note"; done

# ---- 2. Alt+1 in the recording terminal ----
# alt1_case CASE LABEL: two presses of Alt+1 in the terminal: the first slides the panel in (and it is
# still in 1.5 s later: one toggle, not two), the second out; nothing of either arrives in the terminal.
alt1_case() {
  local name=$1 label=$2 before note=""
  park
  click_terminal
  wait_for 3 has_focus "$terminal_window" || { failed "$name" "a click into the terminal did not give it the keyboard ($(focus_state))"; return 0; }
  before=$(wc -c <"$typed")
  xdotool key alt+1
  if ! wait_for 2 panel_in; then note="the first press did not slide the panel in, or in and out again at once (x = $(panel_x))"
  else
    sleep 1.5
    panel_in || note="the first press slid the panel in and out again (x = $(panel_x) after 1.5 s)"
  fi
  if [ -z "$note" ]; then
    xdotool key alt+1
    wait_for 2 panel_x_is $parked_x || note="the second press did not slide the panel out (x = $(panel_x))"
    sleep 1
    [ -n "$note" ] || panel_x_is $parked_x || note="the second press slid the panel out and in again"
  fi
  sleep 0.3
  local got
  got=$(tail -c +$((before + 1)) "$typed")
  [ -z "$got" ] || note="${note:+$note; }the terminal received '$got'"
  if [ -z "$note" ]; then pass "$name" "$label: one toggle per press, nothing arrived in the terminal"
  else failed "$name" "$label: $note"; fi
}
alt1_case alt1 "Alt+1, no desktop shortcut"
hotkey_log() { grep -E '快捷键|Alt\+1|hotkey' "$(panel_log)" 2>/dev/null | tail -n 3 | tr '\n' '|'; }
echo "  panel log on the hotkey: $(hotkey_log)"

if [ "$desktop" = gnome_x11 ]; then
  # The README's GNOME shortcut: a custom keybinding running vantor-desktop-tool --toggle on <Alt>1.
  path=/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/vantor/
  in_session gsettings set org.gnome.settings-daemon.plugins.media-keys custom-keybindings "['$path']"
  for kv in "name 'Vantor的桌面工具'" "command 'vantor-desktop-tool --toggle'" "binding '<Alt>1'"; do
    eval "in_session gsettings set org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:$path $kv"
  done
  sleep 2 # gsd-media-keys takes the new binding up and asks the shell to grab it
  alt1_case alt1_shortcut_live "Alt+1 with GNOME's custom shortcut set while the panel runs"
  # The panel started again, after the shortcut: as at every later log-in.
  kill "$session_panel_pid"
  wait_for 10 sh -c "! kill -0 $session_panel_pid 2>/dev/null" || fail "the panel did not end on SIGTERM"
  launch_panel
  panel=$(panel_window)
  wait_for 10 panel_x_is $parked_x || fail "the panel started again is not parked"
  sleep 1
  alt1_case alt1_shortcut_start "Alt+1 with GNOME's custom shortcut set before the panel started"
  echo "  panel log on the hotkey: $(hotkey_log)"
  wait_for 20 tray_icon_shown || fail "the panel started again shows no icon"
  read -r ix iy iw ih <<<"$(tray_icon_box)"
  in_session gsettings reset org.gnome.settings-daemon.plugins.media-keys custom-keybindings
fi

# ---- 3. A notification while the panel is in ----
park
click_terminal
wait_for 3 has_focus "$terminal_window" || true
xdotool key alt+1
if wait_for 2 panel_in || { bring_in icon && wait_for 2 panel_in; }; then
  sleep 0.5
  screenshot "$artifacts/before-notification.png"
  # notification_box: "X Y W H" of the notification where the desktop draws it: its window (KDE, UKUI),
  # or GNOME's banner, which the shell draws itself.
  # notification_window: KDE's popup is a managed window of the notification type; UKUI's bubble a
  # window of ukui-notifications' own that bypasses the window manager.
  notification_window() {
    local id
    for id in $(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*'); do
      xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_NOTIFICATION' && { echo "$id"; return 0; }
    done
    for id in $(xdotool search --onlyvisible --classname '^ukui-notifications$' 2>/dev/null); do
      window_geometry "$id" | awk '$3 > 50 && $4 > 20 {found = 1} END {exit !found}' && { echo "$id"; return 0; }
    done
    return 1
  }
  notification_box() {
    if [ "$desktop" = gnome_x11 ]; then
      shell_eval 'let b = imports.ui.main.messageTray._bannerBin; let [x, y] = b.get_transformed_position(), [w, h] = b.get_transformed_size();
        b.visible && h > 10 ? [x, y, w, h].map(Math.round).join(" ") : ""' | sed -n "s/^(true, '\"\(.*\)\"')$/\1/p" | grep .
    else
      local id
      id=$(notification_window) || return 1
      window_geometry "$id"
    fi
  }
  # The notification carries a magenta square as its icon, a colour nothing else on these screens has:
  # where the desktop shows the notification, its pixels tell whether the notification is seen (UKUI's
  # bubble is translucent: what stands behind it shows through, the icon's colour stays).
  marker=$session_home/marker.png
  convert -size 64x64 xc:'#ff00ff' "$marker"
  own_files "$marker"
  if ! in_session notify-send -t 15000 -i "$marker" "VantorCheck 通知" "面板滑入时的通知应当可见"; then
    failed notification "notify-send did not end (the notification service did not answer)"
  elif ! wait_for 10 notification_box; then
    failed notification "no notification was shown within 10 s"
  else
    sleep 1 # its slide or fade in over
    read -r nx ny nw nh <<<"$(notification_box)"
    screenshot "$artifacts/notification.png"
    # Where the notification and the panel overlap: what the panel alone showed there, and now.
    read -r px py pw ph <<<"$(panel_geometry)"
    ox=$((nx > px ? nx : px)) ow=$(((nx + nw < px + pw ? nx + nw : px + pw) - (nx > px ? nx : px)))
    oy=$((ny > py ? ny : py)) oh=$(((ny + nh < py + ph ? ny + nh : py + ph) - (ny > py ? ny : py)))
    stacking=""
    if [ "$desktop" != gnome_x11 ]; then
      # toplevel ID: the window's ancestor that is a child of the root (its frame where it has one).
      toplevel() {
        local w=$1 parent root
        root=$(xwininfo -root | awk '/Window id:/{print $4}')
        while :; do
          parent=$(xwininfo -id "$w" -tree | awk '/Parent window id:/{print $4}')
          [ "$parent" = "$root" ] || [ -z "$parent" ] && break
          w=$parent
        done
        printf '0x%x' "$w"
      }
      # xwininfo lists the root's children from the top of the stack down.
      rank() { xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tr -d ' ' | grep -nx "$1" | cut -d: -f1; }
      nt=$(toplevel "$(notification_window)") pt=$(toplevel "$panel")
      stacking="notification $nt at stack place $(rank "$nt"), panel $pt at $(rank "$pt") (1 = top)"
      [ "$(rank "$nt")" -lt "$(rank "$pt")" ] || stacking="$stacking: BELOW"
    fi
    # Magenta pixels (red and blue high, green low) on screen in the notification's rectangle.
    magenta=$(convert "$artifacts/notification.png" -crop "${nw}x${nh}+${nx}+${ny}" -depth 8 txt:- |
      awk -F'[,: ()]+' 'NR > 1 && $3 > 170 && $5 > 170 && $4 < 100 {n++} END {print n + 0}')
    if [ "$ow" -le 0 ] || [ "$oh" -le 0 ]; then
      note="the notification at $nx,$ny (${nw}x$nh) does not overlap the panel at $px,$py: shown beside it, its icon's $magenta magenta pixels seen"
      if [[ "$stacking" != *BELOW ]] && [ "$magenta" -ge 30 ]; then pass notification "$note${stacking:+; $stacking}"
      else failed notification "$note${stacking:+; $stacking}"; fi
    else
      convert "$artifacts/before-notification.png" -crop "${ow}x${oh}+${ox}+${oy}" +repage "$run_temp_dir/a.png"
      convert "$artifacts/notification.png" -crop "${ow}x${oh}+${ox}+${oy}" +repage "$run_temp_dir/b.png"
      changed=$(compare -metric AE -fuzz 5% "$run_temp_dir/a.png" "$run_temp_dir/b.png" null: 2>&1 || true)
      share=$((changed * 100 / (ow * oh)))
      note="notification at $nx,$ny (${nw}x$nh) over the panel at $px: its icon's magenta seen in $magenta pixels, $share% of the ${ow}x$oh pixels where both stand changed${stacking:+; $stacking}"
      if [ "$magenta" -ge 30 ] && [[ "$stacking" != *BELOW ]]; then pass notification "$note"; else failed notification "$note"; fi
    fi
  fi
else
  failed notification "neither Alt+1 nor the icon brought the panel in"
fi
park

# ---- 4. UKUI: the desktop's dark and light styles, switched live ----
if [ "$desktop" = ukui ]; then
  # brightness: 0 (black) to 1 (white) of the panel's background beside its cards.
  brightness() { import -window root -crop "40x200+$(($(panel_x) + 2))+300" -colorspace gray -format '%[fx:mean]' info:; }
  dark() { awk -v b="$(brightness)" 'BEGIN { exit !(b < 0.35) }'; }
  light() { awk -v b="$(brightness)" 'BEGIN { exit !(b > 0.65) }'; }
  style_case() {
    local style=$1 want=$2
    in_session gsettings set org.ukui.style style-name "$style"
    if wait_for 5 "$want"; then echo "  $style: the panel's background has brightness $(brightness)"; return 0; fi
    echo "  $style: the panel's background still has brightness $(brightness)"
    return 1
  }
  click_terminal
  xdotool key alt+1
  wait_for 2 panel_in || bring_in icon
  wait_for 2 panel_in || fail "the panel did not come in for the style switch"
  sleep 0.5
  echo "  ukui-default at the start: brightness $(brightness)"
  ok=1
  style_case ukui-dark dark || ok=0
  screenshot "$artifacts/ukui-dark.png"
  style_case ukui-default light || ok=0
  screenshot "$artifacts/ukui-default.png"
  if [ $ok = 1 ]; then pass dark_light "the panel turned dark with ukui-dark and light again with ukui-default"
  else failed dark_light "the panel did not follow the live switch"; fi
  park
fi

# ---- The log-out ----
# The terminal first, which would ask whether to end the program running in it: it is ended by its
# process id.
for p in $(marked_pids_named "$terminal_class"); do kill "$p"; done
terminal_gone() { ! xwininfo -id "$terminal_window" 2>/dev/null | grep -q IsViewable; }
wait_for 5 terminal_gone || echo "the terminal did not close after its program ended"
panel_pid_then=$session_panel_pid
stop_desktop_session
if [ -n "$session_panel_outlived" ]; then
  # The panel was sent SIGTERM then, as a session's end sends it: it ends cleanly, with its end line.
  grep -q 'Vantor的桌面工具V2.1.1已退出' "$artifacts/log.log" || failed logout "the panel sent SIGTERM did not write its end line"
  if [ "$session_end_without_panel" = timeout ]; then
    echo "INFO logout: the desktop's log-out did not end this headless session within 15 s, nor within 10 s once the panel had ended (SIGTERM; its end line written): not the panel's doing"
  else
    failed logout "15 s after the log-out the session and the panel still ran; with the panel ended by SIGTERM, the log-out asked for again ended the session ($session_end_without_panel): the panel held it up"
  fi
else
  case " $session_leftovers " in
    *"($panel_pid_then)"*) failed logout "the session ended ($session_end), the panel kept running" ;;
    *) pass logout "the session logged out ($session_end) and the panel ended with it" ;;
  esac
fi
echo "left running after the log-out, ended by the run: ${session_leftovers:-nothing}"
echo "$desktop: the run took $((SECONDS - run_start)) s"
[ ${#failures[@]} = 0 ] || fail "failed cases: ${failures[*]} (screenshots in $artifacts)"
