#!/usr/bin/env bash
# Builds the bottom bar screens tool and takes its screenshots on a virtual X screen (Xvfb), in the five UI languages.
# Usage: tools/bottom_bar_screens.sh [output-folder]   (default: build/screens; writes bottom-bar-<shot>-<ko|en>.png)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/screens}"
mkdir -p "$OUT"
"$ROOT/dev" tool bottom_bar_screens
source "$ROOT/tools/virtual_screen.sh"
run_on_virtual_screen 1280x900 "$ROOT/build/tools/tools/bottom_bar_screens" "$OUT"
