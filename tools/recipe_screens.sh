#!/usr/bin/env bash
# Builds the recipe screenshot program and runs it on a virtual X screen (Xvfb): the recipe panel (a recipe
# changed, the advanced band, protection with a password and off, a font notice, the font menu) and the
# recipes dialog (empty, rows with the load notice), the name prompt, the delete question and the colour
# wheel, in the five UI languages. Usage: tools/recipe_screens.sh [output folder]   (default: build/screens/recipes)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/build/screens/recipes}"
mkdir -p "$OUT"
"$ROOT/dev" tool recipe_screens
source "$ROOT/tools/virtual_screen.sh"
DORVALINK_ANIMATIONS=off run_on_virtual_screen 1600x1000 "$ROOT/build/tools/tools/recipe_screens" "$OUT"
