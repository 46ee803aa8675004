#!/usr/bin/env bash
# Builds the library screenshot program and runs it on a virtual X screen (Xvfb): the library overlay with a
# chain of groups, a multi-selection, a row editor with its error, a name field, the menu, a drag card and the
# "Add to group" dialog, in the five UI languages. Usage: tools/library_screens.sh [output folder]   (default: build/screens/library)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/screens/library}"
mkdir -p "$OUT"
"$ROOT/dev" tool library_screens
source "$ROOT/tools/virtual_screen.sh"
DORVALINK_ANIMATIONS=off run_on_virtual_screen 1600x1000 "$ROOT/build/tools/tools/library_screens" "$OUT"
