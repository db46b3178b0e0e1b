#!/usr/bin/env bash
# apt-get that waits its turn for the package system's lock:
#   scripts/apt-get.sh ARGS...      runs apt-get ARGS... (run it with sudo where not root)
# On a new machine an unattended upgrade, or another install started at the same time, holds
# /var/lib/dpkg/lock-frontend (or apt's list or archive lock) for a while.  This waits for it
# OSTRIX_APT_LOCK_WAIT seconds at most (300 by default), says that it waits and for whom, and
# hands the rest of that time to apt itself (DPkg::Lock::Timeout).
set -euo pipefail
wait_max=${OSTRIX_APT_LOCK_WAIT:-300}
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
  /var/cache/apt/archives/lock)
export DEBIAN_FRONTEND=noninteractive

# holder: "COMMAND (PID N) holds PATH" for the first lock another process holds, else nothing.
holder() {
  local table
  table=$(lslocks --raw --noheadings -o PID,COMMAND,PATH 2>/dev/null) || return 0
  local lock
  for lock in "${locks[@]}"; do
    awk -v p="$lock" '$3 == p { print $2 " (PID " $1 ") holds " p; found = 1; exit }
      END { exit !found }' <<<"$table" && return 0
  done
  return 0
}

deadline=$((SECONDS + wait_max))
said=""
while held=$(holder) && [ -n "$held" ] && [ $SECONDS -lt $deadline ]; do
  if [ "$said" != "$held" ]; then
    echo "apt-get $1: waiting up to $((deadline - SECONDS)) s for the package lock: $held" >&2
    said=$held
  fi
  sleep 2
done

err=$(mktemp)
trap 'rm -f "$err"' EXIT
while :; do
  left=$((deadline - SECONDS))
  [ $left -gt 0 ] || left=0
  rc=0
  apt-get -o DPkg::Lock::Timeout="$left" "$@" 2>"$err" || rc=$?
  # The list lock of "apt-get update" has no timeout of its own, and a lock taken between the
  # look above and apt's start ends here too: wait and try again while time is left.
  if [ $rc != 0 ] && [ $SECONDS -lt $deadline ] &&
    grep -q 'Could not get lock\|Unable to acquire\|Unable to lock' "$err"; then
    echo "apt-get $1: waiting for the package lock ($(grep -m 1 'Could not get lock\|Unable to' "$err"))" >&2
    sleep 3
    continue
  fi
  cat "$err" >&2
  exit $rc
done
