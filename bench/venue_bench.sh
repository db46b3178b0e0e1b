#!/usr/bin/env bash
# A venue: ostrix-sim serves boxes of every application type and ostrixctl's
# commands are timed against them at a reply time of 0.25 s, the median of
# OSTRIX_VENUE_RUNS runs (3).  Three sets, chosen with OSTRIX_VENUE_SETS (all
# by default):
#   24    200 boxes on one loopback /24 (127.0.42.1 to .200; two partner
#         masters among them, and UDP-only timecode boxes) and 54 silent
#         addresses (.201 to .254): scan, backup, diff and restore of the /24.
#   1000  1,000 boxes on four /24s (127.0.4.0/22: .1 to .250 of each, two
#         partner masters per /24, four silent addresses per /24): scan,
#         backup (with the program's peak resident memory), diff and restore
#         of the /22 in one command each; then the same scan with the
#         partner masters served as DMX boxes (no master pause).
#   16    200 boxes spread over 127.6.0.0/16 (one every 327 addresses), the
#         rest of the /16 empty: one scan of the /16 at the default bound of
#         512 pending addresses.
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
sets=${OSTRIX_VENUE_SETS:-24 1000 16}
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
probe=
trap cleanup EXIT
export XDG_DATA_HOME=$work/data  # the history of writes: the bench's own

kinds=(1 2 3 4 5 6 7 8 9 10 17 18 19 20 21 22 23 "4 tcp=0")
delay=${OSTRIX_VENUE_UDP_DELAY:-0}
late=
if [[ $delay != 0 ]]; then
  # Configuration, name and port reads and writes.
  for code in 0x30 0x31 0x48 0x49 0x55 0x56; do late+=" fault=$code:delay:$delay"; done
fi
# One box line: "box ADDRESS type=KIND", the n-th kind in turn.
box_line() {
  local kind=${kinds[$((($2 - 1) % ${#kinds[@]}))]}
  case ${kind%% *} in 2 | 4 | 20 | 23) kind+=$late ;; esac
  echo "box $1 type=$kind"
}

# The emulator answers every box from one thread, where each real box has a
# processor of its own: on a busy machine it falls behind a wave of hundreds of
# requests and boxes miss the reply time (seen with other builds beside the
# benchmark: a restore of the 1,000 boxes failed 4 runs in 5 with up to 248
# reads unanswered, and passed 4 in 4 with the emulator ahead of them).  So it
# runs ahead of the other processes where the machine allows it (as root).
sim_priority=()
if nice -n -10 true 2> /dev/null; then sim_priority=(nice -n -10); fi

# serve SETFILE [ostrix-sim arguments...]; waits until ADDRESS ($probe) answers.
serve() {
  stop_sim
  "${sim_priority[@]}" "$sim" --set "$@" > "$work/sim.log" 2>&1 &
  simpid=$!
  for _ in $(seq 200); do
    "$ctl" info "$probe" --reply-time 250 > /dev/null 2>&1 && return
    sleep 0.1
  done
  echo "venue_bench: the emulator did not start" >&2
  cat "$work/sim.log" >&2
  exit 1
}
stop_sim() {
  [[ -n $simpid ]] && kill "$simpid" 2> /dev/null && wait "$simpid" 2> /dev/null
  simpid=
  return 0
}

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
    head -c 3000 "$work/out" >&2
    head -c 3000 "$work/err" >&2
    exit 1
  fi
  echo "$end - $start" | bc
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
# The scan's output holds at least N boxes (a header line in text).
expect_boxes() {
  [[ $(grep -c '^127\.' "$work/out") -ge $1 ]] && return
  echo "venue_bench: scan found too few boxes (fewer than $1)" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
}

# scan, backup, diff and restore of RANGE, which holds BOXES boxes; the
# medians.  With MEMORY=1 the backup runs under time(1) and its peak resident
# memory is reported too.
commands() {
  local range=$1 boxes=$2 label=$3
  local scan=() backup=() diff=() restore=() peak=() all=() bare=()
  for run in $(seq "$runs"); do
    rm -rf "$work/backup"
    scan+=("$(timed 0 "$ctl" scan "$range" --reply-time 250)")
    expect_boxes "$boxes"
    backup+=("$(timed 0 /usr/bin/time -f '%M' -o "$work/rss" "$ctl" backup "$range" "$work/backup" --reply-time 250)")
    peak+=("$(tail -1 "$work/rss")")
    diff+=("$(timed 0 "$ctl" diff "$work/backup" --reply-time 250)")
    restore+=("$(timed 0 "$ctl" restore "$work/backup" --reply-time 250)")
    all+=("$(timed 0 "$ctl" restore "$work/backup" --all --reply-time 250)")
    bare+=("$(timed 0 "$ctl" restore "$work/backup" --all --no-history --reply-time 250)")
    echo "run $run: scan ${scan[-1]} s, backup ${backup[-1]} s (${peak[-1]} kB), diff ${diff[-1]} s, restore ${restore[-1]} s, --all ${all[-1]} s, --all --no-history ${bare[-1]} s" >&2
  done
  local entries
  entries=$(find "$XDG_DATA_HOME" -name '*.json' | wc -l)
  printf '%s, reply time 0.25 s, UDP replies %s ms late, median of %d runs:\n' "$label" "$delay" "$runs"
  printf '  scan     %6.2f s\n' "$(median "${scan[@]}")"
  printf '  backup   %6.2f s  (peak resident memory %s MB)\n' "$(median "${backup[@]}")" \
    "$(echo "scale=1; $(median "${peak[@]}") / 1024" | bc)"
  printf '  diff     %6.2f s\n' "$(median "${diff[@]}")"
  printf '  restore  %6.2f s  (nothing to change: nothing sent)\n' "$(median "${restore[@]}")"
  printf '  restore --all               %6.2f s  (every group written, history on; %d entries stored)\n' \
    "$(median "${all[@]}")" "$entries"
  printf '  restore --all --no-history  %6.2f s\n' "$(median "${bare[@]}")"
}

# One box's write (the DMX box on ADDRESS), with and without its snapshot; medians of 10.
single_set() {
  local doc='{"format": 2, "parameters": {"dmx": {"protocol": "Art-Net", "universeIn": 0, "universeOut": 3}}}'
  local with=() without=()
  for _ in $(seq 10); do
    with+=("$(echo "$doc" | timed 0 "$ctl" set "$1" - --reply-time 250)")
    without+=("$(echo "$doc" | timed 0 "$ctl" set "$1" - --no-history --reply-time 250)")
  done
  printf '  set of one DMX box: %.3f s with history, %.3f s without\n' "$(median "${with[@]}")" \
    "$(median "${without[@]}")"
}

# The scan of RANGE alone; the median.
scans() {
  local range=$1 boxes=$2 label=$3
  local scan=()
  for run in $(seq "$runs"); do
    scan+=("$(timed 0 "$ctl" scan "$range" --reply-time 250)")
    expect_boxes "$boxes"
    echo "run $run: scan ${scan[-1]} s" >&2
  done
  printf '%s, reply time 0.25 s, median of %d runs:\n' "$label" "$runs"
  printf '  scan     %6.2f s\n' "$(median "${scan[@]}")"
}

# 200 boxes on one /24: types 1-10 and 17-23 in turn, with a UDP-only
# timecode box (type 4, no TCP) as the 18th kind, on .1 to .198; the partner
# masters (type 13) on .199 and .200.
venue_24() {
  {
    for n in $(seq 1 198); do box_line "127.0.42.$n" "$n"; done
    echo "box 127.0.42.199 type=13"
    echo "box 127.0.42.200 type=13"
  } > "$work/venue.set"
  probe=127.0.42.200
  serve "$work/venue.set" --silent 127.0.42.201-254
  commands 127.0.42.0/24 200 "venue of 200 boxes and 54 silent addresses"
  single_set 127.0.42.1
}

# 1,000 boxes on 127.0.4.0/22; MASTER: the type of .249 and .250 (13, or 1
# for the set without partner masters).
set_1000() {
  local master=$1 n=0
  for c in 4 5 6 7; do
    for h in $(seq 1 248); do
      n=$((n + 1))
      box_line "127.0.$c.$h" "$n"
    done
    echo "box 127.0.$c.249 type=$master"
    echo "box 127.0.$c.250 type=$master"
  done
}
venue_1000() {
  set_1000 13 > "$work/venue.set"
  probe=127.0.7.250
  serve "$work/venue.set" --silent 127.0.4.251-254 --silent 127.0.5.251-254 \
    --silent 127.0.6.251-254 --silent 127.0.7.251-254
  commands 127.0.4.0/22 1000 "venue of 1,000 boxes on four /24s (eight partner masters, 16 silent addresses)"
  set_1000 1 > "$work/venue.set"
  serve "$work/venue.set" --silent 127.0.4.251-254 --silent 127.0.5.251-254 \
    --silent 127.0.6.251-254 --silent 127.0.7.251-254
  scans 127.0.4.0/22 1000 "the same 1,000 boxes without partner masters"
}

# 200 boxes on 127.6.0.0/16, one every 327 addresses (none on a .0 or .255).
venue_16() {
  local n a
  for n in $(seq 0 199); do
    a=$((1 + n * 327))
    (((a & 255) == 0)) && a=$((a + 1))
    (((a & 255) == 255)) && a=$((a - 1))
    box_line "127.6.$((a >> 8)).$((a & 255))" $((n + 1))
  done > "$work/venue.set"
  probe=$(tail -1 "$work/venue.set" | cut -d' ' -f2)
  serve "$work/venue.set"
  local saved=$runs
  runs=1
  scans 127.6.0.0/16 200 "200 boxes on a /16 (65,024 addresses), 512 pending at most"
  runs=$saved
}

for set in $sets; do
  case $set in
    24) venue_24 ;;
    1000) venue_1000 ;;
    16) venue_16 ;;
    *) echo "venue_bench: unknown set '$set' (24, 1000 or 16)" >&2; exit 1 ;;
  esac
done
