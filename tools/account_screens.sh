#!/usr/bin/env bash
# Builds the account screens tool and takes its screenshots on a virtual X screen (Xvfb), in Korean and English.
# Usage: tools/account_screens.sh [output-folder]   (default: build/screens; writes account-<screen>-<ko|en>.png)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/screens}"
mkdir -p "$OUT"
"$ROOT/dev" tool account_screens
source "$ROOT/tools/virtual_screen.sh"
for language in ko en; do
  run_on_virtual_screen 1280x1000 "$ROOT/build/tools/tools/account_screens" "$OUT" "$language"
done
