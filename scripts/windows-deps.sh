#!/usr/bin/env bash
# Installs Debian's mingw-w64 and NSIS (the setup program's makensis), and builds what the Windows
# programs need and the Debian machine lacks: wxWidgets 3.2 and GoogleTest
# for 64-bit Windows (mingw-w64, static), from Debian's own source packages. The results go into a
# cache folder outside the repository and are reused on later runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

cache=${OSTRIX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ostrix-windows}
host=x86_64-w64-mingw32
jobs=${OSTRIX_JOBS:-$(nproc)}
mkdir -p "$cache/src"

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

need=()
for p in g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 dpkg-dev nsis; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  $SUDO "$here/apt-get.sh" update -qq
  $SUDO "$here/apt-get.sh" install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# Source packages need a deb-src entry; add one beside the machine's own entries when none is there.
fetch_source() {
  local pkg=$1
  if ls -d "$cache/src/$pkg"-*/ >/dev/null 2>&1; then return; fi
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    $SUDO tee /etc/apt/sources.list.d/ostrix-deb-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    $SUDO "$here/apt-get.sh" update -qq
  fi
  (cd "$cache/src" && apt-get source -qq "$pkg" >/dev/null 2>&1)
}

if [ ! -f "$cache/wx/.done" ]; then
  fetch_source wxwidgets3.2
  src=$(ls -d "$cache/src"/wxwidgets3.2-*/ | head -n 1)
  rm -rf "$cache/wx-build" && mkdir -p "$cache/wx-build"
  # Only what the program uses: core and base, no image codecs beyond the built-in BMP/ICO/XPM,
  # no optional libraries (the Debian source carries none of its own).
  (cd "$cache/wx-build" && "$src/configure" --host=$host --build=x86_64-linux-gnu \
      CC=$host-gcc-posix CXX=$host-g++-posix \
      --prefix="$cache/wx" --disable-shared --enable-unicode --disable-debug_info \
      --disable-sys-libs --without-zlib --without-libpng --without-libjpeg --without-libtiff \
      --without-expat --without-liblzma --without-regex --without-opengl --without-libcurl \
      --disable-webview --disable-mediactrl --disable-xrc --disable-aui --disable-propgrid \
      --disable-ribbon --disable-richtext --disable-stc --disable-html --disable-sound \
      --disable-svg --disable-webrequest --disable-secretstore \
      >"$cache/wx-configure.log" 2>&1) || { tail -n 30 "$cache/wx-configure.log"; exit 1; }
  make -C "$cache/wx-build" -j"$jobs" >"$cache/wx-make.log" 2>&1 || { tail -n 30 "$cache/wx-make.log"; exit 1; }
  make -C "$cache/wx-build" install >/dev/null
  touch "$cache/wx/.done"
fi

if [ ! -f "$cache/gtest/.done" ]; then
  fetch_source googletest
  src=$(ls -d "$cache/src"/googletest-*/ | head -n 1)
  cmake -S "$src" -B "$cache/gtest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=$host-gcc-posix \
      -DCMAKE_CXX_COMPILER=$host-g++-posix -DCMAKE_RC_COMPILER=$host-windres \
      -DCMAKE_INSTALL_PREFIX="$cache/gtest" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$cache/gtest-build" -j"$jobs" >/dev/null
  cmake --install "$cache/gtest-build" >/dev/null
  touch "$cache/gtest/.done"
fi
echo "Windows libraries in $cache"
