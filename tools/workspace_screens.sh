#!/usr/bin/env bash
# Builds the workspace screenshot program and runs it on a virtual X screen (Xvfb): the screen with and
# without the library overlay, the read-only notice and the export dialog in every phase, in Korean and
# English. Usage: tools/workspace_screens.sh [output folder]   (default: build/screens/workspace)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/screens/workspace}"
mkdir -p "$OUT"
cmake -S "$ROOT" -B "$ROOT/build/tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVALINK_TESTS=OFF -DDORVALINK_TOOLS=ON >/dev/null
cmake --build "$ROOT/build/tools" --target workspace_screens -j "${DORVALINK_JOBS:-2}"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb DORVALINK_ANIMATIONS=off \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$ROOT/build/tools/tools/workspace_screens/workspace_screens" "$OUT"
