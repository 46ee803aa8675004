#!/usr/bin/env bash
# Builds the backup gallery and saves pictures of the backup menu and dialogs in their states (refused input,
# encryption off, the preview of a share, replace chosen), in Korean and English.
# Usage: tools/backup_gallery.sh [output-folder]   (default: build/gallery; writes backup-<state>-<ko|en>.png)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/gallery}"
mkdir -p "$OUT"
"$ROOT/dev" tool backup_gallery
source "$ROOT/tools/virtual_screen.sh"
for language in ko en; do
  run_on_virtual_screen 1280x1000 "$ROOT/build/tools/tools/backup_gallery" "$OUT" "$language"
done
