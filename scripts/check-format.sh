#!/usr/bin/env bash
# Fails when a C++ file differs from what .clang-format makes of it
# (clang-format 14). Fix with: clang-format-14 -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
echo "format: every C++ file is as .clang-format makes it"
