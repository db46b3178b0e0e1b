#!/usr/bin/env bash
# Installs what is missing, checks that includes point down the layers and that the sources are
# formatted as .clang-format says, builds and runs every test:
#  1. the fuzz targets (clang, ASan/UBSan), each for a bounded time;
#  2. the scan tests under ThreadSanitizer;
#  3. the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer;
#  4. the whole suite in a normal build;
#  5. the Windows programs, cross-compiled, and their tests under wine against
#     the emulator (scripts/build-windows.sh, scripts/test-windows.sh).  The
#     first run builds wxWidgets and GoogleTest for Windows into a cache
#     folder, which takes a while; OSTRIX_WINDOWS=0 leaves this part out.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"

# GUI tests need a display: start one when there is none.
if [ -z "${DISPLAY:-}" ] && [ -z "${OSTRIX_UNDER_XVFB:-}" ]; then
  export OSTRIX_UNDER_XVFB=1
  exec xvfb-run -a -s '-screen 0 1600x1200x24' "$0" "$@"
fi

fuzz_seconds=${OSTRIX_FUZZ_SECONDS:-30}
cd "$here"

# The four builds are the presets of CMakePresets.json.
build() {
  local preset=$1; shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" "$@"
}

echo "== include layers"
"$here/scripts/check-layers.sh"

echo "== formatting"
"$here/scripts/check-format.sh"

echo "== fuzz targets (${fuzz_seconds} s each)"
build fuzz
for f in "$here"/build-fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$here/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "-- $name"
  "$f" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" "$here/fuzz/seeds/$name" \
    >"$here/build-fuzz/$name.log" 2>&1 || { tail -n 40 "$here/build-fuzz/$name.log"; exit 1; }
done

echo "== ThreadSanitizer: scan tests"
build tsan --target scan_test fast_scan_test
ctest --preset tsan

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
build asan
ctest --preset asan

echo "== normal build"
build default
ctest --preset default
echo "== Linux part done after $SECONDS s"

if [ "${OSTRIX_WINDOWS:-1}" != 0 ]; then
  echo "== Windows build"
  "$here/scripts/build-windows.sh"
  echo "== Windows tests under wine"
  "$here/scripts/test-windows.sh"
  echo "== Windows part done after $SECONDS s"
fi
