#!/usr/bin/env bash
# The Debian package as a user gets it: builds it (scripts/build-deb.sh), unpacks it into a scratch
# root (dpkg -x), runs the unpacked ostrixctl and starts the unpacked window (on a display and a
# loopback of its own), checks the man pages and the shell completion it carries, and runs lintian
# (an error fails; the warnings are printed, and listed with their reasons in the README).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deb=$("$here/scripts/build-deb.sh" | tail -n 1)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ostrix-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg -x "$deb" "$root"
failed=0
fail() { echo "test-package.sh: $*" >&2; failed=1; }
version=$(dpkg-deb -f "$deb" Version)

echo "-- the unpacked programs"
for f in usr/bin/ostrix-editor usr/bin/ostrixctl usr/bin/ostrix-sim \
  usr/share/applications/ostrix-editor.desktop usr/share/icons/hicolor/48x48/apps/ostrix-editor.png \
  usr/share/icons/hicolor/128x128/apps/ostrix-editor.png usr/share/doc/ostrix-editor/README.md \
  usr/share/man/man1/ostrix-editor.1.gz usr/share/man/man1/ostrixctl.1.gz \
  usr/share/bash-completion/completions/ostrixctl usr/share/zsh/vendor-completions/_ostrixctl \
  usr/share/locale/de/LC_MESSAGES/ostrix-editor.mo usr/share/locale/fr/LC_MESSAGES/ostrix-editor.mo \
  usr/share/locale/es/LC_MESSAGES/ostrix-editor.mo; do
  [ -e "$root/$f" ] || fail "the package has no /$f"
done
got=$("$root/usr/bin/ostrixctl" --version)
[[ $got == "ostrixctl $version"* ]] || fail "ostrixctl --version printed '$got', not ostrixctl $version"
grep -q "^Depends:.*libwxgtk3" <(dpkg-deb -f "$deb") ||
  fail "the package's dependencies name no wxWidgets library: $(dpkg-deb -f "$deb" Depends)"

echo "-- the unpacked window starts"
cat >"$scratch/start-window.sh" <<'EOF'
#!/usr/bin/env bash
# Starts the window, waits (up to 60 s) until it is mapped, ends it by its PID.
HOME=$1/home XDG_CONFIG_HOME=$1/home/.config "$1/root/usr/bin/ostrix-editor" &
pid=$!
for _ in $(seq 600); do
  if xdotool search --onlyvisible --name '^Ostrix Editor$' >/dev/null 2>&1; then
    kill "$pid"; wait "$pid" 2>/dev/null; exit 0
  fi
  kill -0 "$pid" 2>/dev/null || { echo "the window ended before it showed" >&2; exit 1; }
  sleep 0.1
done
kill "$pid"; echo "no window 'Ostrix Editor' within 60 s" >&2; exit 1
EOF
chmod +x "$scratch/start-window.sh"
mkdir -p "$scratch/home"
net=--own-net
"$here/tests/support/netns-run.sh" --check || net=--shared-net
"$here/tests/support/netns-run.sh" "$net" --display "$scratch/start-window.sh" "$scratch" ||
  fail "the unpacked ostrix-editor did not start"

echo "-- man pages"
page=$(zcat "$root/usr/share/man/man1/ostrixctl.1.gz")
grep -q '^\.SH EXIT STATUS' <<<"$page" || fail "ostrixctl.1 has no EXIT STATUS"
grep -q 'interrupted' <<<"$page" || fail "ostrixctl.1's exit codes lack 130"
# The page carries each command's --help of the packaged program, line by line.
for command in backup restore diff "watch dmx"; do
  # shellcheck disable=SC2086  # the words of the command
  first=$("$root/usr/bin/ostrixctl" $command --help | sed -n 's/-/\\-/g; /^Usage:/p')
  grep -qF -- "$first" <<<"$page" || fail "ostrixctl.1 lacks '$first'"
done
if command -v man >/dev/null; then
  for p in ostrixctl ostrix-editor ostrix-sim; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$p.1.gz" \
      >/dev/null 2>"$scratch/man.log" || fail "man cannot show $p.1"
    [ ! -s "$scratch/man.log" ] || fail "man warns on $p.1: $(cat "$scratch/man.log")"
  done
fi

echo "-- bash completion, in a bash without a terminal"
completion=$root/usr/share/bash-completion/completions/ostrixctl
mkdir -p "$scratch/files/backups"
touch "$scratch/files/box.json"
complete_words() {  # the completions of the words given, the last one being completed
  (cd "$scratch/files" && bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _ostrixctl
    [ ${#COMPREPLY[@]} = 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' complete "$completion" "$@" </dev/null)
}
check_completion() {  # expected, then the words
  local want=$1 got
  shift
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || fail "completing '$*' gave '$got', not '$want'"
}
check_completion "backup " ostrixctl ba
check_completion "dmx io " ostrixctl watch ""
check_completion "--dry-run " ostrixctl set 127.0.0.1 --dry
check_completion "backups box.json " ostrixctl set 127.0.0.1 ""  # FILE: files and folders
check_completion "backups " ostrixctl backup 127.0.0.1-9 ""      # DIR: folders only
check_completion "backups " ostrixctl diff ""
check_completion "" ostrixctl scan ""                            # a range: nothing to offer
if command -v zsh >/dev/null; then
  zsh -n "$root/usr/share/zsh/vendor-completions/_ostrixctl" || fail "_ostrixctl is no zsh script"
fi

echo "-- lintian"
if lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1; then
  cat "$scratch/lintian.log"
else
  cat "$scratch/lintian.log"
  fail "lintian reports an error"
fi

[ $failed = 0 ] && echo "test-package.sh: $deb passes"
exit $failed
