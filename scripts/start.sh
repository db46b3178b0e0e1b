#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -x "$here/build/app/ostrix-editor" ]; then
  exec "$here/build/app/ostrix-editor"
fi
echo "The desktop program is not built yet; starting the box emulator instead (Ctrl+C ends it)."
exec "$here/build/sim/ostrix-sim"
