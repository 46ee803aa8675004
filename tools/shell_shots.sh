#!/usr/bin/env bash
# Builds the app shell's screenshot program and runs it on a virtual X screen (Xvfb) in the five UI
# languages, once with "light" and once with "dark" stored as the theme mode (both must show the dark
# theme). Usage: tools/shell_shots.sh [output folder]   (default: build/screens/shell)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/screens/shell}"
mkdir -p "$OUT"
"$ROOT/dev" tool shell_shots
source "$ROOT/tools/virtual_screen.sh"
for theme in light dark; do
  for language in ko en zh-Hans zh-Hant ja; do
    DORVALINK_ANIMATIONS=off run_on_virtual_screen 1600x1000 "$ROOT/build/tools/tools/shell_shots" "$OUT" "$language" "$theme"
  done
done
