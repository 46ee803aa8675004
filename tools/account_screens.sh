#!/usr/bin/env bash
# Builds the account screens tool and takes its screenshots on a virtual X screen (Xvfb), in Korean and English.
# Usage: tools/account_screens.sh [output-folder]   (default: build/screens; writes account-<screen>-<ko|en>.png)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/screens}"
mkdir -p "$OUT"
cmake -S "$ROOT" -B "$ROOT/build/tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVALINK_TESTS=OFF -DDORVALINK_TOOLS=ON >/dev/null
cmake --build "$ROOT/build/tools" --target account_screens -j "${DORVALINK_JOBS:-$(nproc)}"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
for language in ko en; do
  XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1000x24" "$ROOT/build/tools/tools/account_screens" "$OUT" "$language"
done
