#!/usr/bin/env bash
# Retakes the README's screenshots (docs/*.png): the main window after a
# scan of the emulator's demo set, the serial port editor, the DMX monitor,
# the backup's progress, the restore's preview and the box table with a box
# that stopped answering.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
if ! command -v xwd >/dev/null || [ ! -x /usr/bin/convert ]; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  $SUDO "$here/scripts/apt-get.sh" install -y -qq --no-install-recommends x11-apps imagemagick >/dev/null
fi
"$here/scripts/build.sh" "$here/build" -- demo_driver
xvfb-run -a -s '-screen 0 1600x1200x24' "$here/build/tools/demo_driver" --screenshots "$here/docs"
xvfb-run -a -s '-screen 0 1600x1200x24' "$here/build/tools/demo_driver" --box-table "$here/docs"
