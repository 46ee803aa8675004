#!/usr/bin/env bash
# Builds the page viewer's screenshot tool and takes its screenshots on a virtual X screen (Xvfb), in the five
# UI languages.
# Usage: tools/preview_viewer_screens.sh [output-folder]   (default: build/screens; writes viewer-<shot>-<tag>.png)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/screens}"
mkdir -p "$OUT"
"$ROOT/dev" tool preview_viewer_screens
source "$ROOT/tools/virtual_screen.sh"
run_on_virtual_screen 1280x900 "$ROOT/build/tools/tools/preview_viewer_screens" "$OUT"
