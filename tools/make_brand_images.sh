#!/usr/bin/env bash
# Redraws the brand images into app/assets/branding and the completion chime into app/assets/audio.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/dev" tool brand_images
QT_QPA_PLATFORM=offscreen "$ROOT/build/tools/tools/brand_images" "$ROOT/app/assets/branding"
python3 "$ROOT/tools/make_completion_chime.py" "$ROOT/app/assets/audio/vessa_dorvalink.wav"
