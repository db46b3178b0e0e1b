#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#  1. the fuzz targets (clang, ASan/UBSan), each for a bounded time;
#  2. the scan tests under ThreadSanitizer;
#  3. the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer;
#  4. the whole suite in a normal build (its ctest summary is the last line).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"

# GUI tests need a display: start one when there is none.
if [ -z "${DISPLAY:-}" ] && [ -z "${OSTRIX_UNDER_XVFB:-}" ]; then
  export OSTRIX_UNDER_XVFB=1
  exec xvfb-run -a -s '-screen 0 1600x1200x24' "$0" "$@"
fi

fuzz_seconds=${OSTRIX_FUZZ_SECONDS:-30}
ctest_args=(--output-on-failure --timeout 600)

echo "== fuzz targets (${fuzz_seconds} s each)"
CC=clang-14 CXX=clang++-14 "$here/scripts/build.sh" "$here/build-fuzz" \
  -DOSTRIX_GUI=OFF -DOSTRIX_TESTS=OFF -DOSTRIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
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
"$here/scripts/build.sh" "$here/build-tsan" -DOSTRIX_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -- scan_test
TSAN_OPTIONS="suppressions=$here/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$here/build-tsan" -L tsan "${ctest_args[@]}"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
"$here/scripts/build.sh" "$here/build-asan" -DOSTRIX_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS="detect_leaks=0" UBSAN_OPTIONS="print_stacktrace=1" \
  ctest --test-dir "$here/build-asan" "${ctest_args[@]}"

echo "== normal build"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$here/build" "${ctest_args[@]}"
