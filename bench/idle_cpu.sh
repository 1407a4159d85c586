#!/usr/bin/env bash
# The CPU an interactive kurvo uses while it waits for a key: in a window on
# a virtual X server (Xvfb, xdotool) and, with tmux, in a terminal. Each is
# started, brought to the command loop (one Enter on the title screen),
# left alone for a second, and then measured over SECONDS seconds from the
# utime+stime of /proc/PID/stat. The goal is under 2% of one core.
#
#   bench/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

build=${1:-build}
seconds=${2:-5}
kurvo=$(realpath "$build/kurvo" 2>/dev/null || true)
[ -x "$kurvo" ] || { echo "idle_cpu: no $build/kurvo; build first" >&2; exit 2; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "idle_cpu: $tool missing (Debian: xvfb, xdotool)" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
socket="kurvo-idle-$$"
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
measure() {  # PID NAME
  local before after hz
  hz=$(getconf CLK_TCK)
  sleep 1
  before=$(ticks "$1")
  sleep "$seconds"
  after=$(ticks "$1")
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v name="$2" \
    'BEGIN { printf "%-8s %5.2f%% of one core (%d ticks in %d s)\n", name, 100 * t / hz / s, t, s }'
}

# The window.
exec 3> >(cat > display.txt)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 display.txt)"
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$kurvo" 2>/dev/null &
kurvo_pid=$!
pids+=("$kurvo_pid")
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^kurvo( - .*)?$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "idle_cpu: the kurvo window did not open" >&2; exit 1; }
xdotool windowfocus --sync "$window" key Return
measure "$kurvo_pid" window

# The terminal.
if command -v tmux >/dev/null; then
  tmux -L "$socket" -f /dev/null new-session -d -s idle -x 100 -y 30 "exec '$kurvo' --terminal"
  sleep 0.5
  tmux -L "$socket" send-keys -t idle Enter
  measure "$(tmux -L "$socket" display-message -p -t idle '#{pane_pid}')" terminal
else
  echo "terminal skipped: tmux missing (Debian: tmux)"
fi
