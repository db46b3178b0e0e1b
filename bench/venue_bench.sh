#!/usr/bin/env bash
# A venue: ostrix-sim serves 200 boxes of every application type on one
# loopback /24 (127.0.42.1 to .200; two partner masters among them, and UDP-only
# timecode boxes) and 54 silent addresses (.201 to .254).  Reports the wall
# time of `ostrixctl scan`, `backup`, `diff` and `restore` of the whole /24 at a
# reply time of 0.25 s, the median of OSTRIX_VENUE_RUNS runs (3).
#
#   bench/venue_bench.sh [BUILD]      BUILD: the build folder (build/)
#
# OSTRIX_VENUE_UDP_DELAY=MS makes the boxes configured over UDP (types 2, 4,
# 20, 23) answer their parameter requests MS ms late, as boxes behind a slow
# link would (0 by default: at once).
#
# Runs in a network namespace of its own (only its loopback) where the machine
# grants one, so that nothing else holding UDP port 61166 disturbs it; else on
# the machine's loopback, and says so.  Builds nothing: build ostrix-sim and
# ostrixctl first (cmake --build build --target ostrix-sim ostrixctl).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${OSTRIX_VENUE_RUNS:-3}
netns=$here/tests/support/netns-run.sh

if [[ ${OSTRIX_VENUE_INSIDE:-0} != 1 ]]; then
  export OSTRIX_VENUE_INSIDE=1
  if "$netns" --check; then
    exec "$netns" --own-net "$0" "$build"
  fi
  echo "venue_bench: no network namespace on this machine; the machine's loopback is used" >&2
fi

sim=$build/sim/ostrix-sim
ctl=$build/cli/ostrixctl
[[ -x $sim && -x $ctl ]] || { echo "venue_bench: build ostrix-sim and ostrixctl in $build" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrix-venue.XXXXXX")
simpid=
cleanup() {
  [[ -n $simpid ]] && kill "$simpid" 2> /dev/null && wait "$simpid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME=$work/data  # the history of writes: the bench's own

# The set: types 1-10 and 17-23 in turn, with a UDP-only timecode box (type 4,
# no TCP) as the 18th kind, on .1 to .198; the partner masters (type 13) on
# .199 and .200.
kinds=(1 2 3 4 5 6 7 8 9 10 17 18 19 20 21 22 23 "4 tcp=0")
delay=${OSTRIX_VENUE_UDP_DELAY:-0}
late=
if [[ $delay != 0 ]]; then
  # Configuration, name and port reads and writes.
  for code in 0x30 0x31 0x48 0x49 0x55 0x56; do late+=" fault=$code:delay:$delay"; done
fi
{
  for n in $(seq 1 198); do
    kind=${kinds[$(((n - 1) % ${#kinds[@]}))]}
    case ${kind%% *} in 2 | 4 | 20 | 23) kind+=$late ;; esac
    echo "box 127.0.42.$n type=$kind"
  done
  echo "box 127.0.42.199 type=13"
  echo "box 127.0.42.200 type=13"
} > "$work/venue.set"

"$sim" --set "$work/venue.set" --silent 127.0.42.201-254 > "$work/sim.log" 2>&1 &
simpid=$!
for _ in $(seq 100); do
  "$ctl" info 127.0.42.200 --reply-time 250 > /dev/null 2>&1 && break
  sleep 0.1
done

range=127.0.42.0/24
# Wall seconds of one command; its exit code must be one of the allowed ones.
timed() {
  local allowed=$1
  shift
  local start end rc=0
  start=$(date +%s.%N)
  "$@" > "$work/out" 2> "$work/err" || rc=$?
  end=$(date +%s.%N)
  if [[ " $allowed " != *" $rc "* ]]; then
    echo "venue_bench: '$*' ended with $rc" >&2
    cat "$work/err" >&2
    exit 1
  fi
  echo "$end - $start" | bc
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

scan=() backup=() diff=() restore=() all=() bare=()
for run in $(seq "$runs"); do
  rm -rf "$work/backup"
  scan+=("$(timed 0 "$ctl" scan "$range" --reply-time 250)")
  [[ $(wc -l < "$work/out") -ge 200 ]] || { echo "venue_bench: scan found too few boxes" >&2; cat "$work/out" >&2; exit 1; }
  backup+=("$(timed 0 "$ctl" backup "$range" "$work/backup" --reply-time 250)")
  diff+=("$(timed 0 "$ctl" diff "$work/backup" --reply-time 250)")
  restore+=("$(timed 0 "$ctl" restore "$work/backup" --reply-time 250)")
  all+=("$(timed 0 "$ctl" restore "$work/backup" --all --reply-time 250)")
  bare+=("$(timed 0 "$ctl" restore "$work/backup" --all --no-history --reply-time 250)")
  echo "run $run: scan ${scan[-1]} s, backup ${backup[-1]} s, diff ${diff[-1]} s, restore ${restore[-1]} s, --all ${all[-1]} s, --all --no-history ${bare[-1]} s" >&2
done
entries=$(find "$XDG_DATA_HOME" -name '*.json' | wc -l)
# One box's write (the DMX box on .1), with and without its snapshot.
doc='{"format": 2, "parameters": {"dmx": {"protocol": "Art-Net", "universeIn": 0, "universeOut": 3}}}'
with=() without=()
for _ in $(seq 10); do
  with+=("$(echo "$doc" | timed 0 "$ctl" set 127.0.42.1 - --reply-time 250)")
  without+=("$(echo "$doc" | timed 0 "$ctl" set 127.0.42.1 - --no-history --reply-time 250)")
done
printf 'venue of 200 boxes and 54 silent addresses, reply time 0.25 s, UDP replies %s ms late, median of %d runs:\n' "$delay" "$runs"
printf '  scan     %6.2f s\n' "$(median "${scan[@]}")"
printf '  backup   %6.2f s\n' "$(median "${backup[@]}")"
printf '  diff     %6.2f s\n' "$(median "${diff[@]}")"
printf '  restore  %6.2f s  (nothing to change: nothing sent)\n' "$(median "${restore[@]}")"
printf '  restore --all               %6.2f s  (every group written, history on; %d entries stored)\n' \
  "$(median "${all[@]}")" "$entries"
printf '  restore --all --no-history  %6.2f s\n' "$(median "${bare[@]}")"
printf '  set of one DMX box: %.3f s with history, %.3f s without\n' "$(median "${with[@]}")" \
  "$(median "${without[@]}")"
