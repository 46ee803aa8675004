#!/usr/bin/env bash
# Builds the kit gallery and takes its screenshots on a virtual X screen (Xvfb), in Korean and English.
# Usage: tools/kit_gallery.sh [output-folder]   (default: build/gallery; writes kit-gallery-ko.png, kit-gallery-en.png)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/gallery}"
mkdir -p "$OUT"
"$ROOT/dev" tool kit_gallery
source "$ROOT/tools/virtual_screen.sh"
for language in ko en; do
  run_on_virtual_screen 1280x1200 "$ROOT/build/tools/tools/kit_gallery" "$OUT/kit-gallery-$language.png" "$language"
done
