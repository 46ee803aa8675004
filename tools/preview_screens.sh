#!/usr/bin/env bash
# Builds the preview screens tool and takes its screenshots on a virtual X screen (Xvfb), in the five UI languages.
# Usage: tools/preview_screens.sh [output-folder]   (default: build/screens; writes preview-<shot>-<ko|en>.png)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/screens}"
CORPUS="${DORVALINK_CORPUS:-$ROOT/../shared/corpus}"
mkdir -p "$OUT"
"$ROOT/dev" tool preview_screens
source "$ROOT/tools/virtual_screen.sh"
run_on_virtual_screen 1280x900 "$ROOT/build/tools/tools/preview_screens" "$OUT" "$CORPUS"
