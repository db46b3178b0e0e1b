#!/usr/bin/env bash
# Builds the Debian package from the normal build (the default preset):
#   dist/ostrix-editor_<version>_amd64.deb
# with both programs, the emulator, man pages and shell completion generated from the programs'
# --help, the icons, the desktop entry, the README and the translations. Its dependencies are
# computed from the binaries (dpkg-shlibdeps). Prints the package's path last.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
cmake --preset default >/dev/null
nice -n "${OSTRIX_NICE:-5}" cmake --build --preset default -j "${OSTRIX_JOBS:-$(nproc)}" \
  --target ostrix-editor ostrixctl ostrix-sim package_docs catalogs
mkdir -p dist
(cd build && cpack -G DEB -C RelWithDebInfo >/dev/null)
version=$(sed -n 's/^project(OstrixEditor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$here/dist/ostrix-editor_${version}_amd64.deb"
[ -f "$deb" ] || { echo "build-deb.sh: cpack made no $deb" >&2; exit 1; }
echo "$deb"
