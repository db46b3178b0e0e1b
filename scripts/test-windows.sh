#!/usr/bin/env bash
# Runs the Windows build under wine against the Linux box emulator, in a
# network namespace of its own (only loopback, so that nothing collides with
# other users of UDP port 61166) and on a display of its own (Xvfb):
#  1. every test program built as .exe, the socket smoke test among them
#     against ostrix-sim serving tests/windows/boxes.set;
#  2. ostrixctl.exe scan and get against the demo set, whose output must be
#     the Linux ostrixctl's; backup twice into one folder, diff, restore and
#     set; flash;
#  3. ostrix-editor.exe: a scan of the demo set typed into its main window,
#     then a picture of the window (docs/main-window-windows.png with
#     --screenshot, else only into the build folder);
#  4. the setup program: install, uninstall (scripts/test-windows-setup.sh).
#   scripts/test-windows.sh [--screenshot]
# Builds what is missing first (scripts/build-windows.sh, scripts/build.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
win=${OSTRIX_WINDOWS_BUILD:-$here/build-windows}
linux=${OSTRIX_LINUX_BUILD:-$here/build}
shot_to_docs=0
[ "${1:-}" = "--screenshot" ] && shot_to_docs=1

if [ -z "${OSTRIX_WINDOWS_NETNS:-}" ]; then
  # Outside the namespace: what needs the network or takes long.
  need=()
  for p in wine wine64 xvfb xauth xdotool x11-apps imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
  done
  if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    echo "Installing: ${need[*]}"
    $SUDO "$here/scripts/apt-get.sh" install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  fi
  [ -f "$win/cli/ostrixctl.exe" ] && [ -f "$win/app/ostrix-editor.exe" ] ||
    "$here/scripts/build-windows.sh" "$win"
  [ -x "$linux/sim/ostrix-sim" ] && [ -x "$linux/cli/ostrixctl" ] ||
    "$here/scripts/build.sh" "$linux" -- ostrix-sim ostrixctl
  export OSTRIX_WINDOWS_NETNS=1
  if [ "$(id -u)" -eq 0 ]; then netns=(unshare -n); else netns=(unshare -r -n); fi
  if "${netns[@]}" true 2>/dev/null; then
    exec "${netns[@]}" "$0" "$@"
  fi
  # A container may forbid namespaces: then the tests share the machine's
  # loopback, and nothing else may use UDP port 61166 meanwhile.
  echo "(no network namespace allowed here: the tests use the machine's loopback)"
  export OSTRIX_WINDOWS_SHARED_NET=1
fi

if [ -z "${OSTRIX_WINDOWS_XVFB:-}" ]; then
  [ -n "${OSTRIX_WINDOWS_SHARED_NET:-}" ] || ip link set lo up
  export OSTRIX_WINDOWS_XVFB=1
  exec env -u DISPLAY xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi

# The wine prefix is the tests' own, used only in here: its wineserver (which
# owns the sockets of the Windows programs) lives in this namespace.
export WINEPREFIX="$win/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work="$win/test-windows"
rm -rf "$work" && mkdir -p "$work"
sim_pid="" editor_pid=""
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/.ostrix-ready" ]; then
  echo "== wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  # The look of Windows on a bare X server: wine draws the window frames
  # itself, and has its own fonts (Tahoma; Marlett for the caption buttons),
  # which Debian's wine package keeps out of the prefix.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
  cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  touch "$WINEPREFIX/.ostrix-ready"
fi

# Starts ostrix-sim with the given arguments and waits until it serves.
start_sim() {
  stop_sim
  "$linux/sim/ostrix-sim" "$@" >"$work/sim.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do
    grep -q "ostrix-sim: serving" "$work/sim.log" && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/sim.log"
  echo "ostrix-sim did not start" >&2
  return 1
}
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}

failed=0
echo "== test programs under wine"
# Every test program the Windows build makes: one missing from the build
# fails the run, as does one that runs no test.
expected_tests=(cli_rules_test firmware_image_test protocol_codec_test socket_smoke_test)
start_sim --set "$here/tests/windows/boxes.set"
mapfile -t built < <(find "$win/tests" -name '*_test.exe' | sort)
for name in "${expected_tests[@]}"; do
  printf '%s\n' "${built[@]}" | grep -q "/$name\.exe$" || {
    echo "FAILED  $name: not built"
    failed=1
  }
done
for exe in "${built[@]}"; do
  name=$(basename "$exe" .exe)
  case " ${expected_tests[*]} " in
    *" $name "*) ;;
    *) echo "(note: $name is built but not in the list of test programs)" ;;
  esac
  if wine "$exe" >"$work/$name.log" 2>&1; then
    count=$(tr -d '\r' <"$work/$name.log" | grep -o '^\[==========\] [0-9]* tests\? from' | head -n 1 |
      cut -d' ' -f2)
    if [ "${count:-0}" -gt 0 ]; then
      echo "passed  $name ($count tests)"
    else
      echo "FAILED  $name ran no test"
      failed=1
    fi
  else
    echo "FAILED  $name"
    tail -n 40 "$work/$name.log"
    failed=1
  fi
done

echo "== ostrixctl.exe against the demo set"
start_sim
check_same() {  # ostrixctl.exe succeeds and says, without CR, what the Linux ostrixctl says
  local what=$1; shift
  local windows_rc=0 linux_rc=0
  wine "$win/cli/ostrixctl.exe" "$@" >"$work/$what.windows" 2>&1 || windows_rc=$?
  tr -d '\r' <"$work/$what.windows" >"$work/$what.windows.lf"
  "$linux/cli/ostrixctl" "$@" >"$work/$what.linux" 2>&1 || linux_rc=$?
  if [ $windows_rc = 0 ] && [ $linux_rc = 0 ] && [ -s "$work/$what.linux" ] &&
     cmp -s "$work/$what.windows.lf" "$work/$what.linux"; then
    echo "passed  ostrixctl $* ($(wc -l <"$work/$what.linux") lines as on Linux)"
  else
    echo "FAILED  ostrixctl $*"
    echo "exit codes: Windows $windows_rc, Linux $linux_rc"
    diff "$work/$what.linux" "$work/$what.windows.lf" | head -n 40 || true
    failed=1
  fi
}
check_same scan scan --reply-time 250 127.0.0.100-130
check_same get get --reply-time 250 127.0.0.103

# Files: a second backup into the same folder replaces the first one's files
# (a plain rename onto an existing file fails on Windows), and no temporary
# file is left; then diff, restore and set against the same boxes.
check_runs() {  # ostrixctl.exe succeeds
  local what=$1; shift
  if wine "$win/cli/ostrixctl.exe" "$@" >"$work/$what.log" 2>&1; then
    echo "passed  ostrixctl $*"
  else
    echo "FAILED  ostrixctl $* (exit $?)"
    cat "$work/$what.log"
    failed=1
  fi
}
# The interface list (printed for the log), and a scan through 127.0.0.1
# chosen by address (its sockets bound there).
echo "ostrixctl.exe interfaces:"
wine "$win/cli/ostrixctl.exe" interfaces 2>&1 | tr -d '\r' | sed 's/^/  /'
check_runs scan-interface scan --reply-time 250 -i 127.0.0.1 127.0.0.100-130
backup_dir=$(winepath -w "$work/backup")
check_runs backup-1 backup --reply-time 250 127.0.0.100-105 "$backup_dir"
check_runs backup-2 backup --reply-time 250 127.0.0.100-105 "$backup_dir"
if [ -n "$(find "$work/backup" -name '*.part')" ] || [ -z "$(ls -A "$work/backup")" ]; then
  echo "FAILED  backup folder: $(ls "$work/backup" | tr '\n' ' ')"
  failed=1
fi
check_runs diff diff --reply-time 250 "$backup_dir"
check_runs restore restore --reply-time 250 "$backup_dir"
wine "$win/cli/ostrixctl.exe" get --reply-time 250 127.0.0.103 2>/dev/null | tr -d '\r' >"$work/box.json"
check_runs set set --reply-time 250 127.0.0.103 "$(winepath -w "$work/box.json")"

# A firmware image to the demo set's boot loader: every block acknowledged,
# and the summary's SHA-256 is the file's.
image="$work/firmware.ox5"
seq 1 20000 >"$image" && truncate -s 70001 "$image"
sum=$(sha256sum "$image" | cut -d' ' -f1)
if wine "$win/cli/ostrixctl.exe" flash --yes --bootloader 127.0.0.253:61170 "$(winepath -w "$image")" \
     >"$work/flash.log" 2>&1 && grep -q "SHA-256: $sum" "$work/flash.log"; then
  echo "passed  ostrixctl flash of $(stat -c %s "$image") bytes to the boot loader"
else
  echo "FAILED  ostrixctl flash"
  cat "$work/flash.log"
  failed=1
fi

echo "== ostrix-editor.exe: a scan of the demo set"
# The program as a user starts it; drive_main_window types the range and
# presses "Scan network" through window messages, then says where the
# window is; xwd takes the screen and convert cuts the window out.
shot="$work/main-window-windows.png"
wine "$win/app/ostrix-editor.exe" >"$work/editor.log" 2>&1 &
editor_pid=$!
driver="$win/tests/windows/drive_main_window.exe"
if geometry=$(wine "$driver" scan 127.0.0.100 130 20 2>"$work/drive.log" | tr -d '\r') &&
   read -r x y w h <<<"$geometry" && [ -n "${h:-}" ] &&
   xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage "$shot"; then
  echo "passed  main window after a scan of the demo set: $shot"
  if [ "$shot_to_docs" = 1 ]; then cp "$shot" "$here/docs/main-window-windows.png"; fi
else
  echo "FAILED  ostrix-editor.exe: no scan of the demo set"
  cat "$work/drive.log" "$work/editor.log"
  failed=1
fi
wine "$driver" close >/dev/null 2>&1 || true
for _ in $(seq 100); do
  kill -0 "$editor_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$editor_pid" 2>/dev/null; then
  echo "FAILED  ostrix-editor.exe did not close"
  failed=1
else
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=""
fi
stop_sim
"$here/scripts/test-windows-setup.sh" "$@" || failed=1  # the setup program, in a prefix of its own
if [ $failed = 0 ]; then echo "Windows tests: all passed"; else echo "Windows tests: FAILED"; fi
exit $failed
