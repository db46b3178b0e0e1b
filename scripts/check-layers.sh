#!/usr/bin/env bash
# Fails on an #include that points up the layer graph:
#   protocol/  <-  ui/  <-  editors/, monitors/, firmware/  <-  app/
#   cli/ (the command line) sits beside app/ on protocol/ alone;
#   sim/ (the box emulator) is an oracle and includes none of the program.
# Inside protocol/ its folders have an order of their own (below).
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
    [ "$layer" = sim ] && [[ "$text" == *'"protocol/wire/bytes.h"'* ]] && continue
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "$file:$line: $layer/ may not include $target/ ($text)"
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$layer" \
             --include='*.h' --include='*.cpp' --include='*.xpm' || true)
done

# Inside protocol/, once it is in folders (one per library or layer), lowest
# first: each folder includes its own and the ones named here.  wire/ and
# model/ (the socket-free library ostrix_codec) include no socket header.
declare -A below=(
  [wire]="wire"
  [model]="wire model"
  [document]="wire model document"
  [inventory]="wire model document inventory"
  [net]="wire model net"
  [commands]="wire model document net commands"
  [boot]="wire model net commands boot"
  [backup]="wire model document net commands boot backup"
)
for folder in "${!below[@]}"; do
  [ -d "protocol/$folder" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"protocol\/([^/"]+)\/.*/\1/' <<<"$text")
    [ "$target" = "$text" ] && continue          # protocol/version.h or a system header
    if [[ " ${below[$folder]} " != *" $target "* ]]; then
      echo "$file:$line: protocol/$folder/ may not include protocol/$target/ ($text)"
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"protocol/' "protocol/$folder" \
             --include='*.h' --include='*.cpp' || true)
done
socket_headers='sys/socket\.h|winsock2?\.h|ws2tcpip\.h|netdb\.h|iphlpapi\.h|poll\.h|sys/select\.h'
for folder in wire model; do
  [ -d "protocol/$folder" ] || continue
  # address_text.cpp takes inet_addr() alone from the socket headers.
  if grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($socket_headers|winsock\.h)>" \
       "protocol/$folder" | grep -v '/address_text\.cpp:'; then
    echo "protocol/$folder/ is socket-free: no socket header"
    status=1
  fi
done

[ $status -eq 0 ] && echo "layers: every include points down the graph"
exit $status
