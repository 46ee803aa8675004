#!/usr/bin/env bash
# Builds the optimised tree and writes a sheet of stamp images into the folder given (default: stamp-sheet).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/dev" build >/dev/null
exec "$ROOT/build/release/tools/stamp_sheet/stamp_sheet" "${1:-$ROOT/build/stamp-sheet}"
