#!/usr/bin/env bash
# The setup program under wine, in a wine prefix of its own made afresh:
#  1. a setup program of an older version (made here from the same files)
#     installs silently, the user's settings key is written, and the real
#     setup program installs over it (/S /ADDTOPATH): the files, the
#     shortcuts, the catalogs of the windows' languages, the Add/Remove
#     Programs key and its values, the PATH;
#  2. the installed ostrixctl.exe --version prints the project version, and
#     the installed ostrix-editor.exe scans the demo set (ostrix-sim)
#     through tests/windows/drive_main_window.exe;
#  3. a silent uninstall removes the files, shortcuts, key and PATH entry and
#     leaves the settings key;
#  4. the firewall commands the setup program and its uninstaller really
#     ran, kept by tests/windows/record_netsh.exe in place of wine's
#     netsh.exe (whose firewall commands do nothing);
#  5. tests/windows/dpi_layout_check.exe at 96, 144 and 192 DPI, and in
#     German, French and Spanish (the setup's catalogs) at 96 and 192 DPI: no
#     control of any window cut; pictures of the main window at 100 % and 200 %
#     (docs/main-window-windows-100.png and -200.png with --screenshot).
# scripts/test-windows.sh calls it inside its network namespace and on its
# display; alone it makes both itself:
#   scripts/test-windows-setup.sh [--screenshot]   (after scripts/build-windows.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
win=${OSTRIX_WINDOWS_BUILD:-$here/build-windows}
linux=${OSTRIX_LINUX_BUILD:-$here/build}

if [ -z "${OSTRIX_WINDOWS_NETNS:-}" ]; then
  export OSTRIX_WINDOWS_NETNS=1
  if [ "$(id -u)" -eq 0 ]; then netns=(unshare -n); else netns=(unshare -r -n); fi
  if "${netns[@]}" true 2>/dev/null; then exec "${netns[@]}" "$0" "$@"; fi
  echo "(no network namespace allowed here: the test uses the machine's loopback)"
  export OSTRIX_WINDOWS_SHARED_NET=1
fi
if [ -z "${OSTRIX_WINDOWS_XVFB:-}" ]; then
  [ -n "${OSTRIX_WINDOWS_SHARED_NET:-}" ] || ip link set lo up
  export OSTRIX_WINDOWS_XVFB=1
  exec env -u DISPLAY xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi

version=$(cat "$win/ostrix-version.txt")
setup="$here/dist/ostrix-editor-$version-setup-x64.exe"
stage="$win/dist/ostrix-editor-$version-windows-x64"
work="$win/test-windows-setup"
rm -rf "$work" && mkdir -p "$work"
# netsh.exe: the recorder put in the prefix, not wine's own (section 4).
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;netsh.exe=n"
sim_pid="" editor_pid=""
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

failed=0
pass() { echo "passed  $*"; }
fail() {
  echo "FAILED  $*"
  failed=1
}
# check WHAT COMMAND...: passes when the command succeeds.
check() {
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

echo "== setup program $(basename "$setup") in a new wine prefix"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true

drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Ostrix Editor"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Ostrix Editor"
desktop="$drive/users/Public/Desktop/Ostrix Editor.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\OstrixEditor'
settings='HKCU\Software\Ostrix Editor'
environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'

# 4. The firewall: netsh.exe, where a 64-bit and a 32-bit program look for it,
# is the recorder, which keeps each command in C:\netsh-commands.txt.
for system in system32 syswow64; do
  cp "$win/tests/windows/record_netsh.exe" "$drive/windows/$system/netsh.exe"
done
netsh_log="$drive/netsh-commands.txt"
# expect_netsh WHAT COMMAND...: the commands run since the last look, exactly.
expect_netsh() {
  local what=$1 got expected
  shift
  got=$(tr -d '\r' <"$netsh_log" 2>/dev/null || true)
  expected=$(printf '%s\n' "$@")
  if [ "$got" = "$expected" ]; then
    pass "$what"
  else
    fail "$what: netsh ran"
    echo "$got"
    echo "  expected"
    echo "$expected"
  fi
  rm -f "$netsh_log"
}
editor_rule='name="Ostrix Editor (UDP in)"'
ctl_rule='name="Ostrix Editor command line (UDP in)"'
udp_in='dir=in action=allow protocol=UDP profile=private,domain,public'

# reg_value KEY NAME: the value's data as "TYPE DATA", nothing when absent.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^    $2    \(REG_[A-Z_]*\)    \(.*\)$/\1 \2/p"
}
expect_value() {  # KEY NAME EXPECTED
  local got
  got=$(reg_value "$1" "$2")
  if [ "$got" = "$3" ]; then pass "$2 = $3"; else fail "$2: expected '$3', got '$got'"; fi
}

# 1. An older version first, the user's settings, then this version over it.
older="$work/ostrix-editor-older-setup-x64.exe"
makensis -V1 -DVERSION=1.0 -DSTAGE="$stage" -DOUTFILE="$older" \
  "$here/resources/windows/installer.nsi" >"$work/makensis-older.log" 2>&1
wine "$older" /S >"$work/install-older.log" 2>&1
check "older version installed" test "$(reg_value "$key" DisplayVersion)" = "REG_SZ 1.0"
wine reg add "$settings" /v ReplyTime /t REG_DWORD /d 250 /f >/dev/null 2>&1
rm -f "$netsh_log"
: >"$folder/ostrixctl.exe"  # so that a file the new setup does not replace shows
wine "$setup" /S /ADDTOPATH >"$work/install.log" 2>&1

for f in ostrix-editor.exe ostrixctl.exe ostrix-editor.ico README.txt uninstall.exe; do
  check "installed: $f" test -s "$folder/$f"
done
for language in de fr es; do
  mo="locale/$language/LC_MESSAGES/ostrix-editor.mo"
  check "installed: $mo (where the program looks for it)" cmp -s "$folder/$mo" "$stage/$mo"
done
check "ostrixctl.exe replaced by this version's" cmp -s "$folder/ostrixctl.exe" "$stage/ostrixctl.exe"
check "Start-menu shortcuts" test -f "$menu/Ostrix Editor.lnk" -a -f "$menu/Read me.lnk"
check "desktop shortcut" test -f "$desktop"
expect_value "$key" DisplayName "REG_SZ Ostrix Editor"
expect_value "$key" DisplayVersion "REG_SZ $version"
expect_value "$key" Publisher "REG_SZ Ostrix"
expect_value "$key" InstallLocation 'REG_SZ C:\Program Files\Ostrix Editor'
expect_value "$key" UninstallString 'REG_SZ "C:\Program Files\Ostrix Editor\uninstall.exe"'
expect_value "$key" QuietUninstallString 'REG_SZ "C:\Program Files\Ostrix Editor\uninstall.exe" /S'
size=$(reg_value "$key" EstimatedSize)
# The size in KiB: the files' own (the catalogs' folders included, not the
# folders themselves), within a KiB or two per file.
files_kib=$(find "$folder" -type f -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1024) }')
check "EstimatedSize $size near the files' $files_kib KiB" \
  test "${size%% *}" = REG_DWORD -a $((${size##* })) -ge $((files_kib - 8)) -a $((${size##* })) -le $((files_kib + 8))
check "PATH holds the folder" grep -q ';C:\\Program Files\\Ostrix Editor$' <<<"$(reg_value "$environment" Path)"
expect_value "$settings" ReplyTime "REG_DWORD 0xfa"
# Each rule's old copy goes first, so that installing over a version never
# doubles it.
expect_netsh "the setup program allows inbound UDP for both programs on every profile" \
  "advfirewall firewall delete rule $editor_rule" \
  "advfirewall firewall add rule $editor_rule $udp_in program=\"C:\\Program Files\\Ostrix Editor\\ostrix-editor.exe\" enable=yes" \
  "advfirewall firewall delete rule $ctl_rule" \
  "advfirewall firewall add rule $ctl_rule $udp_in program=\"C:\\Program Files\\Ostrix Editor\\ostrixctl.exe\" enable=yes"

# 2. The installed programs: the version, found through the PATH, and a scan.
got=$(wine cmd /c "ostrixctl --version" 2>&1 | tr -d '\r') || true
check "ostrixctl --version through the PATH: $got" test "$got" = "ostrixctl $version"

"$linux/sim/ostrix-sim" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  grep -q "ostrix-sim: serving" "$work/sim.log" && break
  sleep 0.1
done
wine "$folder/ostrix-editor.exe" >"$work/editor.log" 2>&1 &
editor_pid=$!
driver="$win/tests/windows/drive_main_window.exe"
scan_demo_set() { wine "$driver" scan 127.0.0.100 130 20 >"$work/drive.log" 2>&1; }
check "installed ostrix-editor.exe scans the demo set (20 boxes)" scan_demo_set
wine "$driver" close >/dev/null 2>&1 || true
for _ in $(seq 100); do
  kill -0 "$editor_pid" 2>/dev/null || break
  sleep 0.1
done
kill "$editor_pid" 2>/dev/null || true
wait "$editor_pid" 2>/dev/null || true
editor_pid=""
kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
sim_pid=""

# 3. Silent uninstall: it copies itself away and returns at once, so wait for
# every process of the prefix to end.
wine "$folder/uninstall.exe" /S >"$work/uninstall.log" 2>&1
wineserver -w
check "uninstall removed the folder" test ! -e "$folder"
check "uninstall removed the shortcuts" test ! -e "$menu" -a ! -e "$desktop"
key_gone() { ! wine reg query "$key" >/dev/null 2>&1; }
check "uninstall removed the key" key_gone
check "uninstall took the folder off the PATH" \
  test -n "$(reg_value "$environment" Path)" -a -z "$(reg_value "$environment" Path | grep 'Ostrix Editor')"
expect_value "$settings" ReplyTime "REG_DWORD 0xfa"
expect_netsh "the uninstaller deletes both rules" \
  "advfirewall firewall delete rule $editor_rule" "advfirewall firewall delete rule $ctl_rule"

# 5. Every window at 100 %, 150 % and 200 % (wine's DPI, LogPixels 96, 144,
# 192): no control leaves its window or is smaller than its text needs, and
# every window's DPI scale factor is the one of that DPI (1.00, 1.50, 2.00),
# so that a DPI setting that stopped applying fails instead of repeating 96.
# Pictures of the main window at 100 % and 200 % (into docs/ with --screenshot).
percent() { echo $(($1 * 100 / 96)); }
scale() { printf '%d.%02d' $(($1 / 96)) $(($1 * 100 / 96 % 100)); }
# Each language's long texts too, at 100 % and 200 %, with the catalogs the
# setup installs (the staged folder's).
catalogs=$(winepath -w "$stage/locale")
for dpi in 96 144 192; do
  shots="$work/dpi-$dpi"
  mkdir -p "$shots"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  wineserver -w
  languages="en"
  [ $dpi = 144 ] || languages="en de fr es"
  for language in $languages; do
    log="$work/dpi-$dpi-$language.log"
    # The check program photographs the main window itself (in English),
    # painted, from the screen.
    picture=""
    [ $language = en ] && picture=$(winepath -w "$shots")
    if wine "$win/tests/windows/dpi_layout_check.exe" "$picture" "$(scale $dpi)" $language \
      "$catalogs" >"$log" 2>&1; then
      pass "every window whole at $dpi DPI in $language, scale $(scale $dpi)" \
        "($(grep -c ' whole ' "$log") windows)"
    else
      fail "windows at $dpi DPI in $language:"
      tr -d '\r' <"$log"
    fi
  done
  if [ -f "$shots/main-window.bmp" ]; then
    "$here/scripts/bmp-to-png.py" "$shots/main-window.bmp" "$work/main-window-windows-$(percent $dpi).png"
  fi
done
if [ "${1:-}" = "--screenshot" ]; then
  for p in 100 200; do
    [ -f "$work/main-window-windows-$p.png" ] && cp "$work/main-window-windows-$p.png" "$here/docs/"
  done
fi

if [ $failed = 0 ]; then echo "Windows setup tests: all passed"; else echo "Windows setup tests: FAILED"; fi
exit $failed
