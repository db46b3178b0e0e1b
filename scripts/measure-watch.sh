#!/usr/bin/env bash
# Processor time of the main window while "Watch boxes" checks 200 emulated
# boxes (127.0.22.1-200, every application type) every 5 s, against the same
# time with watching off; the emulator's thread is left out.  In a network
# namespace of its own (loopback only) where the machine allows one.
#   scripts/measure-watch.sh [SECONDS]   (60 by default)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" -- demo_driver
seconds=${1:-60}
driver="$here/build/tools/demo_driver"
if unshare -rn true 2>/dev/null; then
  xvfb-run -a -s '-screen 0 1600x1200x24' unshare -rn sh -c \
    'ip link set lo up && ulimit -n 4096 && exec "$0" --watch-cpu "$1"' "$driver" "$seconds"
else
  xvfb-run -a -s '-screen 0 1600x1200x24' "$driver" --watch-cpu "$seconds"
fi
