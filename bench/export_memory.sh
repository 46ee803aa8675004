#!/usr/bin/env bash
# Peak and lasting memory of the export road, side by side in one run:
#   stamp peak      peak resident memory (GNU time -v) of one stamp run on the 2,464-page book minus that on a
#                   one-page file: dorvalink_stamp vs the in-process floor (export_floor, one output), with
#                   qpdf's plain rewrite and its overlay beside
#   export          resident memory after − before a whole run of COUNT outputs of the 14-page paper
#                   (dorvalink_export --memory), and of 10 outputs rasterised at 150 DPI
# Usage: bench/export_memory.sh   Environment: CORPUS (default ../shared/corpus beside the project), COUNT
# (default 500), FONT (the recipe's font file).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORPUS="${CORPUS:-$ROOT/../shared/corpus}"
. "$ROOT/bench/compare_helpers.sh"
COUNT="${COUNT:-500}"
TEXT="Recipient 1 · CONFIDENTIAL"

require_corpus
require_programs "$EXPORT" "$STAMP" "$FLOOR"
require_tools qpdf /usr/bin/time

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK"
write_overlay_stamp
long="$(write_long_book)"
small="$CORPUS/text-1p-libreoffice-writer.pdf"

# Peak resident MiB of one run of the command, from GNU time's verbose report.
peak_mib() {
  if ! /usr/bin/time -v -o "$WORK/usage" "$@" >/dev/null 2>"$WORK/err"; then
    echo "failed"
    return 0
  fi
  awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$WORK/usage"
}

# The harness never replaces a file: each stamp run writes where the one before wrote, so that goes first.
ours_peak() {
  rm -f "$WORK/ours.pdf"
  peak_mib "$STAMP" "$1" "$WORK/ours.pdf" --text "$TEXT" --font "$FONT"
}
floor_peak() { # the floor draws the stamp of ours on the same file
  rm -f "$WORK/stamped.pdf"
  "$STAMP" "$1" "$WORK/stamped.pdf" --text "$TEXT" --font "$FONT" >/dev/null 2>&1
  peak_mib "$FLOOR" "$1" "$WORK/stamped.pdf" "$WORK/floor" --count 1
}
rewrite_peak() { peak_mib qpdf "$1" "$WORK/peer.pdf"; }
overlay_peak() { peak_mib qpdf "$1" --overlay "$WORK/stamp.pdf" --repeat=1 -- "$WORK/peer.pdf"; }

difference() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.1f", a - b; else print "-" }'; }

echo "peak resident memory of one stamp run, MiB"
printf '%-16s %10s %10s %10s\n' '' '2,464 pages' '1 page' difference
declare -A growth
for who in ours floor rewrite overlay; do
  big=$("${who}_peak" "$long")
  one=$("${who}_peak" "$small")
  growth[$who]=$(difference "$big" "$one")
  printf '%-16s %10s %10s %10s\n' "$who" "$big" "$one" "${growth[$who]}"
done
echo "ours' growth against the floor's: $(ratio "${growth[ours]}" "${growth[floor]}")"

echo
paper="$CORPUS/text-14p-tracemonkey.pdf"
texts() { for i in $(seq "$1"); do echo "Recipient $i · CONFIDENTIAL"; done >"$WORK/texts.txt"; echo "$WORK/texts.txt"; }
lasting() { # "$EXPORT ... --memory" prints: resident memory: before B MiB, peak P MiB, after A MiB
  rm -rf "$WORK/out"
  "$EXPORT" --out "$WORK/out" --font "$FONT" --memory "$@" 2>/dev/null | tail -n 1 |
    awk '{ gsub(",", ""); printf "before %s, peak %s, after %s MiB: after - before %.1f MiB\n", $4, $7, $10, $10 - $4 }'
}
echo "$COUNT outputs of $(basename "$paper"): $(lasting --texts "$(texts "$COUNT")" "$paper")"
echo "10 outputs rasterised at 150 DPI: $(lasting --texts "$(texts 10)" --raster 150 "$paper")"
