#!/usr/bin/env bash
# Start-up time to the window, resident memory after start and idle processor
# time of the program against a minimal wxWidgets program built the same way
# (tools/minimal_wx.cpp), side by side, each on an Xvfb display of its own.
# A GTK program on a display whose root window does not yet hold GTK's choice
# of GL visuals (the GDK_VISUALS property) loads the software GL renderer to
# make it (libLLVM, swrast: over 50 MB resident); on a desktop that choice is
# there long before.  Each display is therefore prepared like one: a client
# stays connected (the server would clear the property when its last client
# leaves) and a minimal program runs once.  Before this, the one launched
# first paid for GL, and the launch order decided the memory figures.  The
# program is also measured idling after a scan of the emulator's demo set on
# loopback (tools/demo_driver --idle).  OSTRIX_IDLE_SECONDS sets the idle
# window (60 s by default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${OSTRIX_BUILD:-$here/build}
seconds=${OSTRIX_IDLE_SECONDS:-60}
if [[ ${OSTRIX_NO_BUILD:-0} != 1 ]]; then
  "$here/scripts/install-deps.sh"
  "$here/scripts/build.sh" "$build" -- ostrix-editor minimal_wx demo_driver
fi
command -v xwininfo > /dev/null || { echo "xwininfo (x11-utils) is needed" >&2; exit 1; }

pids=()
xvfbs=()
cleanup() {
  for pid in "${pids[@]}" "${xvfbs[@]}"; do kill "$pid" 2> /dev/null || true; done
}
trap cleanup EXIT
# A minimal program shown once and ended: GTK's GL visuals are chosen.
warm_up() {
  local pid
  DISPLAY=$1 "$build/tools/minimal_wx" > /dev/null 2>&1 &
  pid=$!
  until DISPLAY=$1 xprop -root GDK_VISUALS 2> /dev/null | grep -q =; do
    kill -0 "$pid" 2> /dev/null || { echo "the warm-up program ended early" >&2; exit 1; }
    sleep 0.05
  done
  kill "$pid"
  wait "$pid" 2> /dev/null || true
}
# A display of its own: a free number, the server answering on it, prepared.
new_display() {
  local display xvfb
  for _ in $(seq 20); do
    display=$((100 + RANDOM % 900))
    [[ -e /tmp/.X$display-lock ]] && continue
    Xvfb ":$display" -screen 0 1600x1200x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
      kill -0 "$xvfb" 2> /dev/null || break
      if DISPLAY=":$display" xwininfo -root > /dev/null 2>&1; then
        xvfbs+=("$xvfb")
        displays+=(":$display")
        DISPLAY=":$display" xprop -root -spy > /dev/null 2>&1 &
        pids+=($!)
        warm_up ":$display"
        return 0
      fi
      sleep 0.05
    done
    kill "$xvfb" 2> /dev/null || true
  done
  echo "no Xvfb display could be started" >&2
  exit 1
}
displays=()
new_display
new_display

now_ms() { date +%s%3N; }
# Processor time of every thread of a process, in nanoseconds.
cpu_ns() {
  local total=0 ns
  for f in /proc/"$1"/task/*/schedstat; do
    read -r ns _ < "$f" && total=$((total + ns))
  done
  echo "$total"
}
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# The anonymous part of it (heap, stacks, the program's own data).
anon_kib() { awk '/^RssAnon:/ {print $2}' "/proc/$1/status"; }

# Starts a program and waits until its window named $2 is on the screen.
declare -A started rss anon
launch() {
  local name=$1 title=$2 binary=$3 t0 pid
  export DISPLAY=$4
  t0=$(now_ms)
  "$binary" > /dev/null 2>&1 &
  pid=$!
  pids+=("$pid")
  until xwininfo -root -tree 2> /dev/null | grep -q "\"$title\""; do
    kill -0 "$pid" 2> /dev/null || { echo "$name ended before its window showed" >&2; exit 1; }
    sleep 0.01
  done
  started[$name]=$(($(now_ms) - t0))
  sleep 2
  rss[$name]=$(rss_kib "$pid")
  anon[$name]=$(anon_kib "$pid")
  eval "pid_$name=$pid"
}

launch minimal "Minimal wx" "$build/tools/minimal_wx" "${displays[0]}"
launch program "Ostrix Editor" "$build/app/ostrix-editor" "${displays[1]}"

# Both idle at the same time, the driver scanning and idling beside them.
"$build/tools/demo_driver" --idle "$seconds" > "$build/measure-idle-driver.txt" 2>&1 &
driver=$!
pids+=("$driver")
sleep 2
a0=$(cpu_ns "$pid_minimal")
b0=$(cpu_ns "$pid_program")
sleep "$seconds"
a1=$(cpu_ns "$pid_minimal")
b1=$(cpu_ns "$pid_program")
wait "$driver" || { cat "$build/measure-idle-driver.txt" >&2; exit 1; }

percent() { awk -v ns="$1" -v s="$seconds" 'BEGIN {printf "%.3f %%", 100 * ns / (s * 1e9)}'; }
printf '%-34s %14s %14s\n' "" "minimal wx" "Ostrix Editor"
printf '%-34s %11s ms %11s ms\n' "start-up to the window" "${started[minimal]}" "${started[program]}"
printf '%-34s %10s KiB %10s KiB\n' "resident memory 2 s after start" "${rss[minimal]}" "${rss[program]}"
printf '%-34s %10s KiB %10s KiB\n' "  of it anonymous" "${anon[minimal]}" "${anon[program]}"
printf '%-34s %14s %14s\n' "idle processor time over ${seconds} s" \
  "$(percent $((a1 - a0)))" "$(percent $((b1 - b0)))"
awk -v a="${rss[minimal]}" -v b="${rss[program]}" \
  'BEGIN {printf "resident memory, program / minimal: %.2f\n", b / a}'
echo "The program after a scan of the demo set (tools/demo_driver --idle $seconds):"
sed 's/^/  /' "$build/measure-idle-driver.txt"
