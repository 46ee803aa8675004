#!/usr/bin/env bash
# Builds the stamp sheet program and writes stamp PNGs plus one contact sheet (sheet.png) for looking at.
# Usage: tools/stamp_sheet.sh [folder]   (default: build/stamp-sheet)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/stamp-sheet}"
"$ROOT/dev" tool stamp_sheet
"$ROOT/build/tools/tools/stamp_sheet" "$OUT"
