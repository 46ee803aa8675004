#!/usr/bin/env bash
# Times whole exports through the export harness against qpdf, side by side in one run:
#   N outputs   dorvalink_export --texts (N texts) --out DIR FILE   vs  N sequential qpdf --overlay runs
# and reports what the progress dialog costs (--dialog against the printing presenter) and the resident
# memory before, at the peak of and after a large run and a rasterising run.
# Usage: bench/export_compare.sh [FILE.pdf]   (default: the corpus's 14-page text paper)
# Environment: COUNTS (default "100 500"), RUNS (best of, default 1), FONT (the recipe's font file).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORPUS="${CORPUS:-$ROOT/../shared/corpus}"
EXPORT="${EXPORT:-$ROOT/build/release/tools/workspace/dorvalink_export}"
FILE="${1:-$CORPUS/text-14p-tracemonkey.pdf}"
COUNTS="${COUNTS:-100 500}"
RUNS="${RUNS:-1}"
FONT="${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}"

[ -x "$EXPORT" ] || "$ROOT/dev" build >/dev/null
command -v qpdf >/dev/null || { echo "qpdf is missing: run ./dev setup" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK"
. "$ROOT/bench/compare_helpers.sh"
write_overlay_stamp

texts_file() { # count → path of a texts file with that many recipients
  local path="$WORK/texts-$1.txt"
  [ -f "$path" ] || for i in $(seq "$1"); do echo "Recipient $i · CONFIDENTIAL"; done >"$path"
  echo "$path"
}

qpdf_runs() { # count: that many overlays of the same file, one process each
  mkdir -p "$WORK/out"
  for i in $(seq "$1"); do
    qpdf "$FILE" --overlay "$WORK/stamp.pdf" --repeat=1 -- "$WORK/out/peer-$i.pdf"
  done
}

echo "file: $(basename "$FILE")"
printf '%-30s %9s %9s %7s\n' outputs 'ours (s)' 'qpdf (s)' ratio
for count in $COUNTS; do
  texts="$(texts_file "$count")"
  ours=$(best_of "$WORK/out" "$EXPORT" --texts "$texts" --out "$WORK/out" --font "$FONT" "$FILE")
  peer=$(best_of "$WORK/out" qpdf_runs "$count")
  printf '%-30s %9s %9s %7s\n' "$count" "$ours" "$peer" "$(ratio "$ours" "$peer")"
done

count="${COUNTS%% *}"
texts="$(texts_file "$count")"
# The two alternate, run by run, so that a slower spell of the machine weighs on both alike.
plain="" dialog=""
for _ in $(seq "$RUNS"); do
  plain=$(lesser "$plain" "$(RUNS=1 best_of "$WORK/out" "$EXPORT" --texts "$texts" --out "$WORK/out" --font "$FONT" "$FILE")")
  dialog=$(lesser "$dialog" "$(RUNS=1 best_of "$WORK/out" "$EXPORT" --texts "$texts" --out "$WORK/out" --font "$FONT" --dialog "$FILE")")
done
cost=$(awk -v d="$dialog" -v p="$plain" 'BEGIN { if (p + 0 > 0 && d + 0 > 0) printf "%+.1f%%", (d - p) * 100 / p; else printf "-" }')
printf '%-30s %9s %9s %7s\n' "$count with the dialog" "$dialog" "$plain" "$cost"

echo
largest="${COUNTS##* }"
echo "memory, $largest outputs:"
"$EXPORT" --texts "$(texts_file "$largest")" --out "$WORK/out" --font "$FONT" --memory "$FILE" 2>/dev/null | tail -n 1
rm -rf "$WORK/out"
echo "memory, 10 outputs rasterised at 150 DPI:"
"$EXPORT" --texts "$(texts_file 10)" --out "$WORK/out" --font "$FONT" --raster 150 --memory "$FILE" 2>/dev/null | tail -n 1
