#!/usr/bin/env bash
# Every editor window, photographed and described (demo_driver --editors), to
# compare two builds of the program:
#   editor-shots.sh [--openbox] DIR    takes the pictures into DIR: in English,
#                                      on an Xvfb screen of 1600x1200, with no
#                                      window manager or under openbox, in a
#                                      network namespace of its own where the
#                                      machine grants one
#   editor-shots.sh --compare A B      compares folder A with folder B: one line
#                                      per editor, and for each picture that
#                                      differs B/NAME.diff.png; the lines of the
#                                      descriptions that differ
# DEMO_DRIVER=PATH takes the pictures with another build's driver (else this
# tree's build/, built first).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

compare_folders() {
  local a=$1 b=$2 differ=0
  for png in "$a"/*.png "$b"/*.png; do
    local name
    name=$(basename "$png" .png)
    case $name in *.diff) continue ;; esac
    [ "$png" = "$b/$name.png" ] && [ -f "$a/$name.png" ] && continue  # seen from A
    if [ ! -f "$a/$name.png" ] || [ ! -f "$b/$name.png" ]; then
      echo "$name: only in $(dirname "$png")"
      differ=1
      continue
    fi
    local size_a size_b pixels
    size_a=$(identify -format '%wx%h' "$a/$name.png")
    size_b=$(identify -format '%wx%h' "$b/$name.png")
    if [ "$size_a" != "$size_b" ]; then
      echo "$name: size $size_a against $size_b"
      differ=1
    else
      pixels=$(compare -metric AE "$a/$name.png" "$b/$name.png" "$b/$name.diff.png" 2>&1 || true)
      if [ "$pixels" = 0 ]; then
        rm -f "$b/$name.diff.png"
        if cmp -s "$a/$name.txt" "$b/$name.txt"; then
          echo "$name: identical ($size_a)"
          continue
        fi
        echo "$name: identical pictures ($size_a), descriptions differ"
      else
        echo "$name: $pixels pixels differ ($b/$name.diff.png)"
      fi
      differ=1
    fi
    diff "$a/$name.txt" "$b/$name.txt" | sed 's/^/    /' || true
  done
  return $differ
}

if [ "${1:-}" = "--compare" ]; then
  compare_folders "$2" "$3"
  exit
fi

openbox=0
if [ "${1:-}" = "--openbox" ]; then openbox=1; shift; fi
dir=${1:?usage: editor-shots.sh [--openbox] DIR | --compare A B}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
driver=${DEMO_DRIVER:-}
if [ -z "$driver" ]; then
  "$here/scripts/build.sh" "$here/build" -- demo_driver >/dev/null
  driver=$here/build/tools/demo_driver
fi
net=--shared-net
"$here/tests/support/netns-run.sh" --check && net=--own-net

# The texts the program was written in: no catalog, whatever the machine's
# language.
export LANG=C LC_ALL=C LANGUAGE=
run="$here/tests/support/netns-run.sh $net $driver --editors $dir"
if [ $openbox = 1 ]; then
  # openbox first, its pid kept to end it after the driver.
  run="openbox & wm=\$!; for _ in \$(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
    grep -q window && break; sleep 0.1; done; $run; rc=\$?; kill \$wm; exit \$rc"
fi
xvfb-run -a -s '-screen 0 1600x1200x24' bash -c "$run"
