#!/usr/bin/env bash
# Cross-compiles the Windows programs (64-bit, mingw-w64, statically linked)
# and the test programs scripts/test-windows.sh runs under wine:
#   scripts/build-windows.sh [BUILD_DIR]        (default build-windows/)
# The programs land in BUILD_DIR/app/ostrix-editor.exe and
# BUILD_DIR/cli/ostrixctl.exe; dist/ostrix-editor-VERSION-windows-x64.zip
# holds both with the icon, a short readme and the windows' translations
# (locale/<language>/LC_MESSAGES/ostrix-editor.mo, found beside the program), and
# dist/ostrix-editor-VERSION-setup-x64.exe installs them (makensis,
# resources/windows/installer.nsi).  VERSION is the CMake project version.
# wxWidgets and GoogleTest for Windows are built once into a cache folder
# (scripts/windows-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$here/build-windows}
cache=${OSTRIX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ostrix-windows}
export OSTRIX_WINDOWS_CACHE=$cache
host=x86_64-w64-mingw32

"$here/scripts/install-deps.sh"   # CMake, Ninja and the header-only libraries
if ! command -v zip >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  $SUDO "$here/scripts/apt-get.sh" install -y -qq --no-install-recommends zip >/dev/null
fi
"$here/scripts/windows-deps.sh"

cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DOSTRIX_WINDOWS_CACHE="$cache" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j "${OSTRIX_JOBS:-$(nproc)}"

version=$(cat "$dir/ostrix-version.txt")

# The zip: the two programs without their symbol tables, the icon, a readme
# with Windows line ends, and the catalogs of the windows' languages.
name=ostrix-editor-$version-windows-x64
stage="$dir/dist/$name"
rm -rf "$stage" && mkdir -p "$stage" "$here/dist"
$host-strip -o "$stage/ostrix-editor.exe" "$dir/app/ostrix-editor.exe"
$host-strip -o "$stage/ostrixctl.exe" "$dir/cli/ostrixctl.exe"
cp "$dir/ostrix-editor.ico" "$stage/"
sed 's/$/\r/' "$here/resources/windows-readme.txt" >"$stage/README.txt"
for mo in "$dir"/locale/*/LC_MESSAGES/ostrix-editor.mo; do
  language=$(basename "$(dirname "$(dirname "$mo")")")
  mkdir -p "$stage/locale/$language/LC_MESSAGES"
  cp "$mo" "$stage/locale/$language/LC_MESSAGES/"
done
rm -f "$here/dist/"ostrix-editor-*windows-x64.zip
(cd "$dir/dist" && zip -q -r -X "$here/dist/$name.zip" "$name")

# The setup program, from the same files.  Code signing would go here: sign
# both .exe in "$stage" before makensis, and the setup program after it.
setup=ostrix-editor-$version-setup-x64.exe
rm -f "$here/dist/"ostrix-editor-*-setup-x64.exe
started=$(date +%s%N)
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$here/dist/$setup" \
  "$here/resources/windows/installer.nsi" >"$dir/makensis.log" 2>&1 || { cat "$dir/makensis.log"; exit 1; }
echo "Windows programs: $dir/app/ostrix-editor.exe, $dir/cli/ostrixctl.exe"
echo "zip: dist/$name.zip; setup program: dist/$setup (makensis: $((($(date +%s%N) - started) / 1000000)) ms)"
