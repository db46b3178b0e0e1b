#!/usr/bin/env bash
# Runs one test program on a network and, when asked, a display of its own, so
# that tests run side by side and nothing else on the machine (a program that
# holds UDP port 61166, another test run) can disturb them:
#   netns-run.sh [--own-net|--shared-net] [--display] PROGRAM [ARGS...]
#   netns-run.sh --check      exit 0 when this machine grants network namespaces
#   netns-run.sh --prepare    makes sure a namespace can have veth links and
#                             nftables rules: loads the kernel modules veth and
#                             nf_tables where they are modules and this may
#                             (root, modprobe), and says what it did or lacks
# --own-net     a new network namespace with only its loopback, up: 127.0.0.0/8
#               is the test's alone.  Every process the test starts ends with it.
# --shared-net  the machine's network (where namespaces are refused; the tests
#               then keep apart through their ctest resource locks).
# --display     an Xvfb of the test's own (X clients reach it through its socket
#               in /tmp/.X11-unix, which crosses network namespaces), ended
#               after the test.
# The exit code is the program's.
set -euo pipefail

own_net() {
  if [ "$(id -u)" -eq 0 ]; then
    unshare --net --pid --fork --kill-child "$@"
  else
    unshare --map-root-user --net --pid --fork --kill-child "$@"
  fi
}
link_up() {
  PATH=$PATH:/usr/sbin:/sbin ip link set lo up
}

if [ "${1:-}" = "--check" ]; then
  own_net bash -c "$(declare -f link_up); link_up" 2>/dev/null
  exit
fi

# try_in_namespace COMMAND: runs COMMAND in a throw-away network namespace.
try_in_namespace() {
  own_net bash -c "PATH=\$PATH:/usr/sbin:/sbin; $1" >/dev/null 2>&1
}
if [ "${1:-}" = "--prepare" ]; then
  if ! "$0" --check; then
    echo "netns-run.sh: network namespaces are refused here (unshare --net)"
    exit 1
  fi
  missing=0
  for probe in "veth:ip link add name oxprobe0 type veth peer name oxprobe1" \
    "nf_tables:nft add table inet oxprobe"; do
    module=${probe%%:*}
    try_in_namespace "${probe#*:}" && continue
    if [ "$(id -u)" -eq 0 ] && PATH=$PATH:/usr/sbin:/sbin command -v modprobe >/dev/null &&
      PATH=$PATH:/usr/sbin:/sbin modprobe "$module" && try_in_namespace "${probe#*:}"; then
      echo "netns-run.sh: loaded the kernel module $module"
      continue
    fi
    echo "netns-run.sh: a network namespace here cannot use $module (no module loaded, and" \
      "modprobe $module was not possible): the tests that need it skip"
    missing=1
  done
  [ $missing = 1 ] || echo "netns-run.sh: a network namespace here can have veth links and nftables rules"
  exit $missing
fi

net=shared display=0
while [ $# -gt 0 ]; do
  case $1 in
    --own-net) net=own ;;
    --shared-net) net=shared ;;
    --inside) net=inside ;;  # this script again, inside its namespace
    --display) display=1 ;;
    *) break ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "usage: netns-run.sh [--own-net|--shared-net] [--display] PROGRAM [ARGS...]" >&2; exit 2; }

if [ "$net" = own ]; then
  opts=(--inside)
  [ "$display" = 1 ] && opts+=(--display)
  own_net "$0" "${opts[@]}" "$@" && exit 0 || rc=$?
  exit "$rc"
fi
if [ "$net" = inside ]; then
  link_up || { echo "netns-run.sh: cannot bring up the namespace's loopback" >&2; exit 1; }
fi

if [ "$display" = 1 ]; then
  # Xvfb picks a free display number itself and writes it to fd 3.
  numbers=$(mktemp "${TMPDIR:-/tmp}/ostrix-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$numbers" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$numbers"' EXIT
  for _ in $(seq 200); do
    [ -s "$numbers" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$numbers" ] || { echo "netns-run.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(head -n 1 "$numbers")
  unset XAUTHORITY
fi

# Not exec: the trap ends the display after the program.
"$@" && rc=0 || rc=$?
exit "$rc"
