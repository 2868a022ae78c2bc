#!/usr/bin/env bash
# Nothing another local user plants where the one-panel lock and socket live keeps the panel from
# starting or receives its requests. Each row plants something, starts the panel as the user (the
# victim), and checks: the panel has started (within 2 s of a clean start), log.log says what it found,
# the lock it holds is its own, in a private folder, and nothing planted received a request. Then
# SIGTERM ends it as the tray's 退出 does: exit code 0, lock and socket removed, the end in the log.
# Run as root (as CI does), the victim and the one who plants (the attacker) are two users made for the
# run; as another user, the rows that need a second user are left out.
# Environment: VANTOR_PANEL, VANTOR_SOURCE (set by ctest). No display: the offscreen platform.
source "$(dirname "$0")/lib.sh"
bin=$VANTOR_PANEL src=$VANTOR_SOURCE

users=()
remove_users() { for u in "${users[@]}"; do userdel "$u" >/dev/null 2>&1 || true; done; }
trap 'cleanup; remove_users' EXIT

root=$(new_temp_dir)
chmod 755 "$root"
if [ "$(id -u)" = 0 ]; then
  victim=vantorv$$ attacker=vantora$$
  for u in $victim $attacker; do
    why=$(useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --user-group "$u" 2>&1) ||
      id -u "$u" >/dev/null 2>&1 || fail "could not make the user $u: $why"
    users+=("$u")
  done
  as() { local u=$1; shift; setpriv --reuid="$u" --regid="$u" --init-groups "$@"; }
else
  victim=$(id -un) attacker=""
  as() { shift; "$@"; }
fi
# as_process USER COMMAND...: as `as`, in place of the calling (background) shell, so that $! is the
# command's own process.
as_process() { exec setpriv --reuid="$1" --regid="$1" --init-groups "${@:2}"; }
victim_uid=$(id -u "$victim")

# listen_as_attacker SOCKET: a listener of the attacker's on SOCKET, open to all, that keeps every byte
# it is sent in $received. Sets listener_pid.
listen_as_attacker() {
  received=$root/received-$RANDOM
  : >"$received"
  chmod 666 "$received"
  as_process "$attacker" /usr/bin/python3 -c '
import os, socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1]); os.chmod(sys.argv[1], 0o777); s.listen(8)
while True:
    c, _ = s.accept()
    open(sys.argv[2], "ab").write(c.recv(100)); c.close()' "$1" "$received" &
  listener_pid=$!
  pids+=($listener_pid)
  wait_for 5 test -S "$1" || fail "the attacker's listener did not start"
}

# A lock file as QLockFile writes it, naming PID.
lock_content() { printf '%s\nvantor-desktop-tool\n%s\n' "$1" "$(hostname)"; }

# new_home: a home folder of the victim's for one row; sets home, cache (the private folder) and names.
new_home() {
  home=$root/home-$RANDOM
  mkdir -p "$home"
  chown "$victim:" "$home" 2>/dev/null || true
  chmod 700 "$home"
  cache=$home/.cache/vantor-desktop-tool
  lock=$cache/vantor-desktop-tool-$victim_uid-.lock
  socket=$cache/vantor-desktop-tool-$victim_uid-.socket
  runtime=""
}

# private_folder: the victim's private folder, made as the panel makes it, for something to be planted in.
private_folder() { as "$victim" mkdir -p -m 700 "$cache"; }

# plant PATH OWNER: PATH (already made) given to OWNER, as one who can write to the folder would leave it.
plant() {
  if [ -n "$attacker" ]; then chown -h "$2:" "$1"; fi
}

# start_as_victim ROW WHY: starts the panel, checks the row, ends it with SIGTERM and checks that.
start_as_victim() {
  local row=$1 why=$2 work started ms lock_at
  work=$root/work-$RANDOM
  mkdir -p "$work"
  cp -r "$src/resources/img" "$work/"
  chown -R "$victim:" "$work" 2>/dev/null || true
  started=$(date +%s%N)
  (
    cd "$work"
    switch=()
    [ -z "$attacker" ] || switch=(setpriv --reuid="$victim" --regid="$victim" --init-groups)
    exec "${switch[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen \
      ${runtime:+XDG_RUNTIME_DIR=$runtime} "${extra_env[@]}" \
      VANTOR_WEATHER_PAGE_BASE=http://127.0.0.1:9 VANTOR_CONTENT_API_BASE=http://127.0.0.1:9 \
      "$bin" >"$work/stdout.txt" 2>"$work/stderr.txt"
  ) &
  panel_pid=$!
  pids+=($panel_pid)
  wait_for 10 grep -q 'V2.1.1启动完成' "$work/log.log" ||
    fail "$row: the panel did not start: $(tail -n 5 "$work/log.log" "$work/stderr.txt" 2>&1)"
  ms=$((($(date +%s%N) - started) / 1000000))
  [ -n "$clean_ms" ] || clean_ms=$ms
  [ "$ms" -le $((clean_ms + 2000)) ] || fail "$row: the panel took $ms ms to start (a clean start: $clean_ms ms)"
  kill -0 "$panel_pid" 2>/dev/null || fail "$row: the panel ended: $(tail -n 5 "$work/log.log")"
  grep -q -- "$why" "$work/log.log" || fail "$row: log.log does not say '$why': $(cat "$work/log.log")"
  # The lock it holds (when it could have one) is its own, in the private folder; nothing was sent to
  # anything planted.
  lock_at=$(find "$home" ${runtime:+"$runtime"} -name '*.lock' -user "$victim" -type f 2>/dev/null | head -n 1)
  if [ "$row" != "cache folder of another user" ]; then
    [ -n "$lock_at" ] && [ "$(head -n 1 "$lock_at")" = "$panel_pid" ] || fail "$row: the panel holds no lock of its own"
  fi
  if [ -n "${received:-}" ]; then
    [ ! -s "$received" ] || fail "$row: the attacker's listener received '$(cat "$received")'"
  fi
  if [ -n "${while_running:-}" ]; then "$while_running" "$row" "$work"; fi
  kill -TERM "$panel_pid"
  wait_exit "$panel_pid" 10
  [ "$exit_code" = 0 ] || fail "$row: SIGTERM ended the panel with '$exit_code'"
  grep -q 'V2.1.1已退出' "$work/log.log" || fail "$row: no end line in log.log after SIGTERM"
  grep -q '收到SIGTERM' "$work/log.log" || fail "$row: log.log does not say that SIGTERM came"
  [ -z "$lock_at" ] || [ ! -e "$lock_at" ] || fail "$row: the lock stayed after SIGTERM"
  [ -z "$(find "$home" ${runtime:+"$runtime"} -name '*.socket' -user "$victim" 2>/dev/null)" ] ||
    fail "$row: the socket stayed after SIGTERM"
  echo "$row: started in $ms ms, said why; SIGTERM ended it with code 0, lock and socket removed"
  if [ -n "${listener_pid:-}" ]; then kill "$listener_pid" 2>/dev/null || true; fi
  received="" listener_pid=""
}

# hand_over_as_victim ROW WORK: a later start with --toggle, as the victim in the same environment, is
# confirmed by the running panel: code 0, and the log says it handed over.
hand_over_as_victim() {
  local code=0 switch=()
  [ -z "$attacker" ] || switch=(setpriv --reuid="$victim" --regid="$victim" --init-groups)
  (cd "$2" && exec timeout 10 "${switch[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen "$bin" --toggle >"$2/later.txt" 2>&1) || code=$?
  [ "$code" = 0 ] || fail "$1: the later start's --toggle ended with $code: $(cat "$2/later.txt")"
  grep -q '已请它滑入或滑出面板' "$2/log.log" || fail "$1: log.log does not say that the later start handed over"
}

extra_env=()
while_running=""
# A clean start first: the time the others may take beyond it is 2 s at most (the machine may be slow).
clean_ms=""
new_home
start_as_victim "clean start" "V2.1.1启动完成"

# Rows any user can plant.
new_home
private_folder
mkfifo "$lock"
plant "$lock" "$attacker"
start_as_victim "FIFO as the lock" "命名管道, 不是本程序留下的, 已删除"

new_home
private_folder
ln -s /dev/zero "$lock"
plant "$lock" "$attacker"
start_as_victim "link to /dev/zero as the lock" "符号链接, 不是本程序留下的, 已删除"

new_home
runtime=$root/shared-$RANDOM
mkdir -m 1777 "$runtime"
plant "$runtime" "$victim"
start_as_victim "world-writable XDG_RUNTIME_DIR" "XDG_RUNTIME_DIR $runtime 不用于单实例锁: 其他用户也能写入"

# A HOME of 100 characters and no XDG_RUNTIME_DIR: the socket's path is longer than a socket address
# holds. The panel listens all the same, and a later start hands over to it.
new_home
long_home=$root/$(printf 'h%.0s' $(seq $((100 - ${#root} - 1))))
mv "$home" "$long_home"
home=$long_home
cache=$home/.cache/vantor-desktop-tool
[ ${#home} = 100 ] || fail "the long HOME has ${#home} characters"
while_running=hand_over_as_victim
start_as_victim "a HOME of 100 characters" "V2.1.1启动完成"
while_running=""

# No face that writes Chinese (fontconfig finds no font at all): the log says which is missing and how
# to install it.
new_home
fonts=$root/fonts-$RANDOM
mkdir -p "$fonts/none" "$fonts/cache"
chmod -R 755 "$fonts"
printf '<?xml version="1.0"?>\n<fontconfig><dir>%s/none</dir><cachedir>%s/cache</cachedir></fontconfig>\n' \
  "$fonts" "$fonts" >"$fonts/fonts.conf"
chmod 644 "$fonts/fonts.conf"
extra_env=(FONTCONFIG_FILE="$fonts/fonts.conf")
start_as_victim "no Chinese font" "请安装软件包 fonts-noto-cjk"
extra_env=()

[ -n "$attacker" ] || {
  echo "not root: the rows with a second user are left out"
  exit 0
}

# Rows that need a second user.
new_home
as_process "$attacker" sleep 600 &
sleeper=$!
pids+=($sleeper)
old_lock=/tmp/vantor-desktop-tool-$victim_uid-.lock old_socket=/tmp/vantor-desktop-tool-$victim_uid-.socket
temp_dirs+=("$old_lock" "$old_socket")
lock_content "$sleeper" >"$old_lock"
plant "$old_lock" "$attacker"
listen_as_attacker "$old_socket"
start_as_victim "lock and socket of another user in /tmp, no XDG_RUNTIME_DIR" "V2.1.1启动完成"
rm -f "$old_lock" "$old_socket"

new_home
runtime=$root/theirs-$RANDOM
mkdir -m 700 "$runtime"
plant "$runtime" "$attacker"
start_as_victim "XDG_RUNTIME_DIR of another user" "不用于单实例锁: 它属于另一个用户 (uid $(id -u "$attacker"))"

new_home
private_folder
lock_content "$sleeper" >"$lock"
plant "$lock" "$attacker"
start_as_victim "lock of another user naming a live process of theirs" \
  "是另一个用户 (uid $(id -u "$attacker")) 的文件, 不是本程序留下的, 已删除"

new_home
private_folder
lock_content "$sleeper" >"$lock"
plant "$lock" "$victim"
start_as_victim "the user's lock naming a live process of another user" "指向另一个用户的进程 $sleeper"

new_home
private_folder
mkdir -m 700 "$root/attacker"
chown "$attacker:" "$root/attacker"
listen_as_attacker "$root/attacker/socket"
mv "$root/attacker/socket" "$socket"
start_as_victim "listening socket of another user" \
  "是另一个用户 (uid $(id -u "$attacker")) 的套接字, 不是本程序留下的, 已删除"

new_home
mkdir -p "$home/.cache"
chown "$victim:" "$home/.cache"
mkdir -m 700 "$cache"
plant "$cache" "$attacker"
start_as_victim "cache folder of another user" "不使用 $cache 存放单实例锁: 它属于另一个用户"
