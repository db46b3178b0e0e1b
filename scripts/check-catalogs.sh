#!/usr/bin/env bash
# The windows' catalogs against their sources: every text of app/, ui/,
# editors/, monitors/ and firmware/ marked for translation (_(...) or
# wxTRANSLATE(...), in sources and headers), and every text of protocol/
# that the windows show (OSTRIX_TEXT(...), protocol/wire/window_text.h) has a translation
# in each po/<language>.po (none missing, none left fuzzy or empty), and no
# translation lost a placeholder (%s, %d, ...) or an accelerator (&) of its
# English source.  With --update, writes po/ostrix-editor.pot and merges it
# into the catalogs first (new texts then come up as missing here).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
pot=$(mktemp "${TMPDIR:-/tmp}/ostrix-editor.XXXXXX.pot")
trap 'rm -f "$pot"' EXIT
# xgettext's warning about "\r" is left out: a message box text of the
# protocol keeps the line ends its box always showed, and its translations
# keep them too.
xgettext --from-code=UTF-8 --language=C++ --keyword=_ --keyword=wxTRANSLATE \
  --keyword=wxPLURAL:1,2 --keyword=OSTRIX_TEXT --sort-by-file --package-name="Ostrix Editor" -o "$pot" \
  app/*.cpp app/*.h ui/*.cpp ui/*.h editors/*.cpp editors/*.h monitors/*.cpp monitors/*.h \
  firmware/*.cpp firmware/*.h protocol/*/*.cpp protocol/*/*.h \
  2> >(grep -v "should not contain the '\\\\r' escape sequence" >&2)
if [ "${1:-}" = "--update" ]; then
  cp "$pot" po/ostrix-editor.pot
  for po in po/*.po; do msgmerge --quiet --update --backup=none "$po" po/ostrix-editor.pot; done
fi
failed=0
for po in po/*.po; do
  if ! msgcmp "$po" "$pot" 2>"$pot.log"; then
    echo "check-catalogs.sh: $po lacks translations:" >&2
    cat "$pot.log" >&2
    failed=1
  fi
  if ! msgfmt --check --check-accelerators='&' -o /dev/null "$po" 2>"$pot.log"; then
    echo "check-catalogs.sh: $po:" >&2
    cat "$pot.log" >&2
    failed=1
  fi
done
rm -f "$pot.log"
[ $failed = 0 ] && echo "check-catalogs.sh: $(ls po/*.po | wc -l) catalogs complete"
exit $failed
