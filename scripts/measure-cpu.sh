#!/usr/bin/env bash
# Processor time of the main window while it scans the emulator's demo set
# and while it idles afterwards (scan thread alive).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" -- demo_driver
xvfb-run -a -s '-screen 0 1600x1200x24' "$here/build/tools/demo_driver" --cpu
