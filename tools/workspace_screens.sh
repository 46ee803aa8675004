#!/usr/bin/env bash
# Builds the workspace screenshot program and runs it on a virtual X screen (Xvfb): the screen with and
# without the library overlay, the screen after a live language switch, the read-only notice and the export
# dialog in every phase, in the five UI languages. Usage: tools/workspace_screens.sh [output folder]   (default: build/screens/workspace)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/screens/workspace}"
mkdir -p "$OUT"
"$ROOT/dev" tool workspace_screens
source "$ROOT/tools/virtual_screen.sh"
DORVALINK_ANIMATIONS=off run_on_virtual_screen 1600x1000 "$ROOT/build/tools/tools/workspace_screens" "$OUT"
