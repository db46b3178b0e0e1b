#!/usr/bin/env bash
# Fails on an #include that points up the layer graph:
#   protocol/  <-  ui/  <-  editors/, monitors/, firmware/  <-  app/
#   cli/ (the command line) sits beside app/ on protocol/ alone;
#   sim/ (the box emulator) is an oracle and includes none of the program.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [protocol]="protocol"
  [ui]="protocol ui resources"
  [editors]="protocol ui resources editors"
  [monitors]="protocol ui resources monitors"
  [firmware]="protocol ui resources firmware"
  [app]="protocol ui resources editors monitors firmware app"
  [cli]="protocol cli"
  [sim]="sim"
)

status=0
for layer in "${!allowed[@]}"; do
  [ -d "$layer" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
    [ "$target" = "$text" ] && continue          # a local include without a folder
    [ -d "$target" ] || continue                 # not one of the project's folders
    # The emulator may share the big-endian byte helpers, never an encoder.
    [ "$layer" = sim ] && [[ "$text" == *'"protocol/wire.h"'* ]] && continue
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "$file:$line: $layer/ may not include $target/ ($text)"
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$layer" \
             --include='*.h' --include='*.cpp' --include='*.xpm' || true)
done
[ $status -eq 0 ] && echo "layers: every include points down the graph"
exit $status
