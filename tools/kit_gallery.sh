#!/usr/bin/env bash
# Builds the kit gallery and takes its screenshots on a virtual X screen (Xvfb), in Korean and English.
# Usage: tools/kit_gallery.sh [output-folder]   (default: build/gallery; writes kit-gallery-ko.png, kit-gallery-en.png)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/gallery}"
mkdir -p "$OUT"
cmake -S "$ROOT" -B "$ROOT/build/tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVALINK_TESTS=OFF -DDORVALINK_TOOLS=ON >/dev/null
cmake --build "$ROOT/build/tools" --target kit_gallery -j "${DORVALINK_JOBS:-$(nproc)}"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
for language in ko en; do
  XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1200x24" "$ROOT/build/tools/tools/kit_gallery" "$OUT/kit-gallery-$language.png" "$language"
done
