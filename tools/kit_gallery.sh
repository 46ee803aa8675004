#!/usr/bin/env bash
# Builds the kit gallery and takes its screenshot on a virtual X screen (Xvfb).
# Usage: tools/kit_gallery.sh [output.png]   (default: build/gallery/kit-gallery.png)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/gallery/kit-gallery.png}"
mkdir -p "$(dirname "$OUT")"
cmake -S "$ROOT" -B "$ROOT/build/tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVALINK_TESTS=OFF -DDORVALINK_TOOLS=ON >/dev/null
cmake --build "$ROOT/build/tools" --target kit_gallery
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x960x24" "$ROOT/build/tools/tools/kit_gallery" "$OUT"
