#!/usr/bin/env bash
# Times the stamp harness against its peers, side by side in one run, as whole processes (best of N):
#   stamping        dorvalink_stamp IN OUT --text T        vs  qpdf --overlay STAMP.pdf -- IN OUT
#   rasterising     dorvalink_stamp IN OUT --raster 150    vs  gs -sDEVICE=pdfimage24 -r150 on the stamped file
#   (300 DPI)       dorvalink_stamp IN OUT --raster 300    vs  gs ... -r300
#   peak memory     dorvalink_stamp IN OUT --text T        vs  qpdf IN OUT (a plain rewrite), resident MB
# Usage: bench/stamp_compare.sh [--raster] [FILE.pdf ...]   (default: a text paper, a 352-page book, that book
# seven times over with object streams (2,464 pages), an 8-page scan). RASTER=0 leaves the raster rows out;
# --raster gives only them (stamp and rasterise against Ghostscript's image-PDF device at 150 and 300 DPI),
# by default on the 8-page scan and the 14-page paper.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORPUS="${CORPUS:-$ROOT/../shared/corpus}"
. "$ROOT/bench/compare_helpers.sh"
ONLY_RASTER=0
if [ "${1:-}" = --raster ]; then
  ONLY_RASTER=1
  shift
fi
RUNS="${RUNS:-3}"
TEXT="${TEXT:-CONFIDENTIAL}"

require_corpus
require_programs "$STAMP"
require_tools qpdf gs

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK"
RASTER="${RASTER:-1}"

write_overlay_stamp

if [ "$#" -eq 0 ] && [ "$ONLY_RASTER" = 1 ]; then
  set -- "$CORPUS/scan-8p-jbig2-ocr-layer.pdf" "$CORPUS/text-14p-tracemonkey.pdf"
elif [ "$#" -eq 0 ]; then
  set -- "$CORPUS/text-14p-tracemonkey.pdf" "$CORPUS/large-352p-freeculture-linearized.pdf" "$(write_long_book)" \
    "$CORPUS/scan-8p-jbig2-ocr-layer.pdf"
fi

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

# Stamp and rasterise FILE at 150 and 300 DPI against Ghostscript's image-PDF device on the stamped file
# ("$WORK/stamped.pdf"), alternating run by run.
raster_rows() {
  local file="$1" name dpi ours peer
  name="$(basename "$file")"
  for dpi in 150 300; do
    ours="" peer=""
    for _ in $(seq "$RUNS"); do
      ours=$(lesser "$ours" "$(RUNS=1 best_of "$WORK/ours.pdf" "$STAMP" "$file" "$WORK/ours.pdf" --text "$TEXT" \
        --font "$FONT" --raster "$dpi")")
      peer=$(lesser "$peer" "$(RUNS=1 best_of "$WORK/peer.pdf" gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfimage24 \
        -r"$dpi" -sOutputFile="$WORK/peer.pdf" "$WORK/stamped.pdf")")
    done
    printf '%-42s %-10s %9s %9s %7s\n' "$name" "raster$dpi" "$ours" "$peer" "$(ratio "$ours" "$peer")"
  done
}

printf '%-42s %-10s %9s %9s %7s\n' file task ours peer ratio
printf '%-42s %-10s %9s %9s %7s\n' '' '' '(s)' '(s)' ''
# A failed run prints the user-facing reason; the book at 150 DPI passes the 128 MiB output limit.
for file in "$@"; do
  name="$(basename "$file")"
  # The harness never replaces a file: the previous file's stamped output goes first.
  rm -f "$WORK/stamped.pdf"
  if [ "$ONLY_RASTER" = 1 ]; then
    "$STAMP" "$file" "$WORK/stamped.pdf" --text "$TEXT" --font "$FONT" >/dev/null 2>&1 ||
      { printf '%-42s stamping failed\n' "$name"; continue; }
    raster_rows "$file"
    continue
  fi
  ours=$(best_of "$WORK/ours.pdf" "$STAMP" "$file" "$WORK/ours.pdf" --text "$TEXT" --font "$FONT")
  peer=$(best_of "$WORK/peer.pdf" qpdf "$file" --overlay "$WORK/stamp.pdf" --repeat=1 -- "$WORK/peer.pdf")
  printf '%-42s %-10s %9s %9s %7s\n' "$name" stamp "$ours" "$peer" "$(ratio "$ours" "$peer")"
  ours=$(peak_mb "$WORK/ours.pdf" "$STAMP" "$file" "$WORK/ours.pdf" --text "$TEXT" --font "$FONT")
  peer=$(peak_mb "$WORK/peer.pdf" qpdf "$file" "$WORK/peer.pdf")
  printf '%-42s %-10s %9s %9s %7s\n' "$name" "peak(MB)" "$ours" "$peer" "$(ratio "$ours" "$peer")"
  [ "$RASTER" = 1 ] || continue
  rm -f "$WORK/stamped.pdf"
  "$STAMP" "$file" "$WORK/stamped.pdf" --text "$TEXT" --font "$FONT" >/dev/null 2>&1
  raster_rows "$file"
done
