#!/usr/bin/env bash
# Installs what is missing, checks that includes point down the layers and that the sources are
# formatted as .clang-format says, builds and runs every test:
#  1. the fuzz targets (clang, ASan/UBSan, the first error ends the target and fails the stage),
#     side by side, each for a bounded time; every target in fuzz/ must run;
#  2. the scan tests under ThreadSanitizer;
#  3. the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer;
#  4. the whole suite in a normal build, then the Debian package (scripts/test-package.sh);
#  5. the Windows programs, cross-compiled, and their tests under wine against
#     the emulator (scripts/build-windows.sh, scripts/test-windows.sh).  The
#     first run builds wxWidgets and GoogleTest for Windows into a cache
#     folder, which takes a while; OSTRIX_WINDOWS=0 leaves this part out.
# Each test runs on a loopback and, for GUI tests, a display of its own
# (tests/support/netns-run.sh), so ctest runs them side by side.  Where a
# stage's tests mostly wait on reply times, the next stage builds meanwhile
# (at a lower priority); the Windows build runs from the start at the lowest
# priority and takes what CPU time the Linux stages leave.
# The ASan and normal suites overlap, but only with their tests that hold no
# ctest lock: a lock (RESOURCE_LOCK, RUN_SERIAL) holds inside one ctest process
# alone, so the tests labelled "alone" (tests/CMakeLists.txt gives the label to
# every test with a lock) run afterwards, one suite after the other, with no
# other ctest process beside them.  The end prints each stage's time and the
# tests each stage skipped; OSTRIX_REQUIRE_ISOLATION=1 (set by .ci/run) makes
# the tests that need a network namespace, veth links or nftables fail where
# they would skip.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"

fuzz_seconds=${OSTRIX_FUZZ_SECONDS:-30}
jobs=$(nproc)
windows=${OSTRIX_WINDOWS:-1}
cd "$here"
logs="$here/build-logs"
mkdir -p "$logs"

# Stage times: name, start and end (seconds since the start of the run).
names=() starts=() ends=() skipped=()
begin() { names+=("$1"); starts+=("$SECONDS"); ends+=(""); }
end() {
  local i
  for i in "${!names[@]}"; do [ "${names[$i]}" = "$1" ] && ends[$i]=$SECONDS; done
  return 0
}
report() {
  local total=$SECONDS i d
  echo "== stage times (overlapping stages ran at the same time)"
  for i in "${!names[@]}"; do
    [ -n "${ends[$i]}" ] || continue
    d=$((ends[i] - starts[i]))
    printf '  %-28s %5d s  %3d %%  (from %d s to %d s)\n' "${names[$i]}" "$d" \
      $((total > 0 ? 100 * d / total : 0)) "${starts[$i]}" "${ends[$i]}"
  done
  printf '  %-28s %5d s\n' "whole run" "$total"
  echo "== skipped tests"
  if [ ${#skipped[@]} -eq 0 ]; then
    echo "  skipped: none"
  else
    printf '  %s\n' "${skipped[@]}"
    echo "  skipped: ${#skipped[@]}"
  fi
}
# note_skips STAGE LOG: the tests that ctest reported as skipped (or not run) in LOG.
note_skips() {
  local name
  while read -r name; do
    [ -n "$name" ] && skipped+=("$1: $name")
  done < <(sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\) (\(Skipped\|Not Run\|Disabled\))$/\1 (\2)/p' "$2")
  return 0
}

# Jobs in the background, ended with their children, by PID, when the run stops early.
end_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do end_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
stop_background() {
  local pid
  for pid in $(jobs -p); do end_tree "$pid"; done
}
trap stop_background EXIT
# run_in_background NAME LOG COMMAND...: starts the stage; its PID in $last_pid.
run_in_background() {
  local name=$1 log=$2; shift 2
  begin "$name"
  # The stage ends when its command does, whenever the run waits for it.
  { "$@" && rc=0 || rc=$?; echo "$SECONDS" >"$log.end"; exit $rc; } >"$log" 2>&1 &
  last_pid=$!
}
# failure_digest LOG: the failed assertions of LOG, again near the end of the output, where
# a reader of a long run's tail finds them.
failure_digest() {
  grep -q -E '(: Failure$|^\[  FAILED  \])' "$1" || return 0
  echo "== the failed assertions, in short"
  grep -E -A8 '(: Failure$|^\[  FAILED  \] [^0-9])' "$1" | head -n 120
}
# finish NAME PID LOG: waits for a background stage, shows its output, stops on failure.
finish() {
  local name=$1 pid=$2 log=$3 rc=0
  wait "$pid" || rc=$?
  end "$name"
  local i
  for i in "${!names[@]}"; do
    [ "${names[$i]}" = "$name" ] && [ -s "$log.end" ] && ends[$i]=$(cat "$log.end")
  done
  echo "== $name"
  cat "$log"
  note_skips "$name" "$log"
  if [ $rc != 0 ]; then
    echo "== $name FAILED (exit code $rc)"
    failure_digest "$log"
    report
    exit $rc
  fi
}

# check_alone_labels PRESET: every test of the preset's build that holds a ctest lock carries
# the label "alone", so that the schedule below never runs it beside another ctest process.
check_alone_labels() {
  ctest --preset "$1" --show-only=json-v1 2>/dev/null | python3 -c '
import json, sys
wrong = []
for test in json.load(sys.stdin)["tests"]:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    locked = props.get("RESOURCE_LOCK") or props.get("RUN_SERIAL")
    if locked and "alone" not in props.get("LABELS", []):
        wrong.append(test["name"])
if wrong:
    sys.exit("tests with a ctest lock but without the label alone: " + ", ".join(wrong))
' || { report; exit 1; }
}

# The builds are the presets of CMakePresets.json.
build() {
  local preset=$1; shift
  cmake --preset "$preset" >/dev/null
  nice -n "${build_niceness:-0}" cmake --build --preset "$preset" -j "$jobs" "$@"
}

# The kernel's veth links and nftables, loaded where they are modules and may be.
"$here/tests/support/netns-run.sh" --prepare || true
if ! "$here/tests/support/netns-run.sh" --check; then
  echo "(no network namespace allowed here: the socket tests share the machine's loopback and" \
    "take turns through ctest resource locks; nothing else may use UDP port 61166 meanwhile)"
fi

begin "layers and formatting"
echo "== include layers"
"$here/scripts/check-layers.sh"
echo "== formatting"
"$here/scripts/check-format.sh"
end "layers and formatting"

# The Windows programs: built from the start, on whatever CPU time is left.
if [ "$windows" != 0 ]; then
  run_in_background "Windows build" "$logs/windows-build.log" \
    nice -n 19 "$here/scripts/build-windows.sh"
  windows_build=$last_pid
fi

echo "== fuzz targets"
begin "fuzz build"
build fuzz --target fuzz/all
end "fuzz build"
echo "== fuzz targets, side by side (${fuzz_seconds} s each)"
begin "fuzz run"
fuzzers=()
# The first runtime error a sanitizer finds ends the target (the build has
# -fno-sanitize-recover=all; these make sure of it at run time).
export ASAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for f in "$here"/build-fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$here/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  "$f" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" "$here/fuzz/seeds/$name" \
    >"$here/build-fuzz/$name.log" 2>&1 &
  fuzzers+=("$name:$!")
done
fuzz_failed=0
sources=("$here"/fuzz/fuzz_*.cpp)
if [ ${#fuzzers[@]} -lt ${#sources[@]} ]; then
  echo "-- ${#fuzzers[@]} fuzz targets ran, but fuzz/ has ${#sources[@]}: FAILED"
  fuzz_failed=1
fi
for entry in "${fuzzers[@]}"; do
  name=${entry%%:*}
  if wait "${entry#*:}"; then
    echo "-- $name"
  else
    echo "-- $name FAILED"
    tail -n 40 "$here/build-fuzz/$name.log"
    fuzz_failed=1
  fi
done
unset ASAN_OPTIONS UBSAN_OPTIONS
end "fuzz run"
[ $fuzz_failed = 0 ] || { report; exit 1; }

echo "== ThreadSanitizer: scan, shared UDP port and backup window tests (build)"
begin "tsan build"
build tsan --target scan_test fast_scan_test udp_demux_test backup_window_test gui_worker_test
end "tsan build"
run_in_background "tsan tests" "$logs/tsan-tests.log" ctest --preset tsan -j "$jobs"
tsan_tests=$last_pid

echo "== AddressSanitizer + UndefinedBehaviorSanitizer (build)"
begin "asan build"
build_niceness=10 build asan
end "asan build"
finish "tsan tests" "$tsan_tests" "$logs/tsan-tests.log"
check_alone_labels asan
run_in_background "asan tests" "$logs/asan-tests.log" ctest --preset asan -j "$jobs" -LE '^alone$'
asan_tests=$last_pid

echo "== normal build"
begin "normal build"
build_niceness=10 build default
end "normal build"
check_alone_labels default
# When the builds were quick (warm caches), the two suites run at the same time:
# their tests that hold no lock.
run_in_background "normal tests" "$logs/normal-tests.log" \
  ctest --preset default -j "$jobs" -LE '^alone$'
normal_tests=$last_pid
finish "asan tests" "$asan_tests" "$logs/asan-tests.log"
finish "normal tests" "$normal_tests" "$logs/normal-tests.log"
# Then the tests with a lock, one ctest process at a time.
run_in_background "asan tests, alone" "$logs/asan-alone.log" \
  ctest --preset asan -j "$jobs" -L '^alone$'
finish "asan tests, alone" "$last_pid" "$logs/asan-alone.log"
run_in_background "normal tests, alone" "$logs/normal-alone.log" \
  ctest --preset default -j "$jobs" -L '^alone$'
finish "normal tests, alone" "$last_pid" "$logs/normal-alone.log"
echo "== the Debian package"
begin "Debian package"
"$here/scripts/test-package.sh"
end "Debian package"
echo "== Linux part done after $SECONDS s"

if [ "$windows" != 0 ]; then
  finish "Windows build" "$windows_build" "$logs/windows-build.log"
  echo "== Windows tests under wine"
  begin "Windows tests"
  "$here/scripts/test-windows.sh"
  end "Windows tests"
  echo "== Windows part done after $SECONDS s"
fi
report
