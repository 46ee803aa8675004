#!/usr/bin/env bash
# Builds the release dialog's screenshot program and runs it on a virtual X screen (Xvfb): the app
# information dialog idle, checking and after a failed check, in the five UI languages.
# Usage: tools/release_screens.sh [output folder]   (default: build/screens/release)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/screens/release}"
mkdir -p "$OUT"
"$ROOT/dev" tool release_screens
source "$ROOT/tools/virtual_screen.sh"
DORVALINK_ANIMATIONS=off run_on_virtual_screen 1000x800 "$ROOT/build/tools/tools/release_screens" "$OUT"
