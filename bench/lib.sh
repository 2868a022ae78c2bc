# What the idle benchmarks share: conky, showing a clock with seconds, as the yardstick the panel is
# measured against.

# need_conky: installs conky-std where conky is missing.
need_conky() {
  command -v conky >/dev/null 2>&1 && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "installing conky-std"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q >/dev/null
  $sudo apt-get install -y -q --no-install-recommends conky-std >/dev/null
}

# start_conky_clock FOLDER: conky in a window of its own, the time with seconds and the date redrawn
# every second, its configuration and output in FOLDER; conky_pid is its process id, ended on exit.
# Called once the X display is up (it waits with tests/desktop/lib.sh's wait_for and ends with its pids).
start_conky_clock() {
  cat >"$1/conky.conf" <<'EOF'
conky.config = {
    out_to_x = true,
    out_to_console = false,
    own_window = true,
    own_window_type = 'normal',
    own_window_title = 'conky clock',
    double_buffer = true,
    use_xft = true,
    font = 'DejaVu Sans:size=14',
    alignment = 'top_left',
    gap_x = 20,
    gap_y = 20,
    update_interval = 1,
    total_run_times = 0,
    background = false,
};
conky.text = [[
${time %H:%M:%S}
${time %Y-%m-%d %A}
]];
EOF
  conky -c "$1/conky.conf" >"$1/conky.out" 2>&1 &
  conky_pid=$!
  pids+=("$conky_pid")
  wait_for 15 xdotool search --name 'conky clock' || { echo "conky showed no window" >&2; exit 1; }
}
