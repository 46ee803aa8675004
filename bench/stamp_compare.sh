#!/usr/bin/env bash
# Times the stamp harness against its peers, side by side in one run, as whole processes (best of N):
#   stamping        dorvalink_stamp IN OUT --text T        vs  qpdf --overlay STAMP.pdf -- IN OUT
#   rasterising     dorvalink_stamp IN OUT --raster 150    vs  gs -sDEVICE=pdfimage24 -r150 on the stamped file
#   (300 DPI)       dorvalink_stamp IN OUT --raster 300    vs  gs ... -r300
#   peak memory     dorvalink_stamp IN OUT --text T        vs  qpdf IN OUT (a plain rewrite), resident MB
# Usage: bench/stamp_compare.sh [FILE.pdf ...]   (default: a text paper, a 352-page book, that book seven
# times over with object streams (2,464 pages), an 8-page scan). RASTER=0 leaves the raster rows out.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORPUS="${CORPUS:-$ROOT/../shared/corpus}"
STAMP="${STAMP:-$ROOT/build/release/tools/stamp/dorvalink_stamp}"
RUNS="${RUNS:-3}"
TEXT="${TEXT:-CONFIDENTIAL}"
# The recipe's font, as an export would pass it (without one the system default CJK collection is loaded).
FONT="${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}"

[ -x "$STAMP" ] || "$ROOT/dev" build >/dev/null
for tool in qpdf gs; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run ./dev setup" >&2; exit 1; }
done

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK"
RASTER="${RASTER:-1}"

if [ "$#" -eq 0 ]; then
  book="$CORPUS/large-352p-freeculture-linearized.pdf"
  qpdf --empty --pages "$book" "$book" "$book" "$book" "$book" "$book" "$book" -- --object-streams=generate \
    "$WORK/book-2464p-objstm.pdf"
  set -- "$CORPUS/text-14p-tracemonkey.pdf" "$book" "$WORK/book-2464p-objstm.pdf" "$CORPUS/scan-8p-jbig2-ocr-layer.pdf"
fi

# The one-page stamp PDF qpdf overlays, the timing and the ratio.
. "$ROOT/bench/compare_helpers.sh"
write_overlay_stamp

# Peak resident megabytes of one run of the command.
peak_mb() {
  local out="$1"; shift
  rm -f "$out"
  if ! /usr/bin/time -f '%M' -o "$WORK/peak" "$@" >/dev/null 2>"$WORK/err"; then
    echo "failed"
    return 0
  fi
  awk '{ printf "%.0f", $1 / 1024 }' "$WORK/peak"
}

printf '%-42s %-10s %9s %9s %7s\n' file task ours peer ratio
printf '%-42s %-10s %9s %9s %7s\n' '' '' '(s)' '(s)' ''
# A failed run prints the user-facing reason; the book at 150 DPI passes the 128 MiB output limit.
for file in "$@"; do
  name="$(basename "$file")"
  ours=$(best_of "$WORK/ours.pdf" "$STAMP" "$file" "$WORK/ours.pdf" --text "$TEXT" --font "$FONT")
  peer=$(best_of "$WORK/peer.pdf" qpdf "$file" --overlay "$WORK/stamp.pdf" --repeat=1 -- "$WORK/peer.pdf")
  printf '%-42s %-10s %9s %9s %7s\n' "$name" stamp "$ours" "$peer" "$(ratio "$ours" "$peer")"
  ours=$(peak_mb "$WORK/ours.pdf" "$STAMP" "$file" "$WORK/ours.pdf" --text "$TEXT" --font "$FONT")
  peer=$(peak_mb "$WORK/peer.pdf" qpdf "$file" "$WORK/peer.pdf")
  printf '%-42s %-10s %9s %9s %7s\n' "$name" "peak(MB)" "$ours" "$peer" "$(ratio "$ours" "$peer")"
  [ "$RASTER" = 1 ] || continue
  cp "$WORK/ours.pdf" "$WORK/stamped.pdf"
  for dpi in 150 300; do
    ours=$(best_of "$WORK/ours.pdf" "$STAMP" "$file" "$WORK/ours.pdf" --text "$TEXT" --font "$FONT" --raster "$dpi")
    peer=$(best_of "$WORK/peer.pdf" gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfimage24 -r"$dpi" \
      -sOutputFile="$WORK/peer.pdf" "$WORK/stamped.pdf")
    printf '%-42s %-10s %9s %9s %7s\n' "$name" "raster$dpi" "$ours" "$peer" "$(ratio "$ours" "$peer")"
  done
done
