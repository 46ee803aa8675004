#!/usr/bin/env bash
# Times whole exports through the export harness against an in-process floor, side by side in one run:
#   per output      dorvalink_export, COUNT outputs of FILE   vs  export_floor (libqpdf alone: one parse, the
#                   same stamp planes as one shared form, object streams, fsync), one and two threads;
#                   plain and AES-128 (--protect). "whole" divides a whole run by COUNT, start-up included (a
#                   Qt program's start and the font's load are a fixed ~0.3 s here, the floor's a few ms);
#                   "each" is what one more output costs: (run of COUNT − run of 1) / (COUNT − 1)
#   processes       COUNT outputs of the first file           vs  COUNT sequential qpdf --overlay runs, with the
#                   machine's cost of one lseek (a qpdf process makes tens of thousands of them)
#   dialog          what the progress dialog costs (--dialog against the printing presenter)
# Runs alternate (ours, floor, ours, floor, …) so that a slower spell of the machine weighs on both alike,
# and each figure is the best of RUNS.
# Usage: bench/export_compare.sh [FILE.pdf ...]   (default: the corpus's 14-page paper, its 352-page book and
# that book seven times over, 2,464 pages, made once)
# Environment: CORPUS (default ../shared/corpus beside the project), COUNT (default 100), RUNS (default 3),
# FONT (the recipe's font file), MODES (default "plain aes128").
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORPUS="${CORPUS:-$ROOT/../shared/corpus}"
. "$ROOT/bench/compare_helpers.sh"
COUNT="${COUNT:-100}"
RUNS="${RUNS:-3}"
MODES="${MODES:-plain aes128}"

require_corpus
require_programs "$EXPORT" "$STAMP" "$FLOOR" "$LSEEK_COST"
require_tools qpdf

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK"
write_overlay_stamp

if [ "$#" -eq 0 ]; then
  set -- "$CORPUS/text-14p-tracemonkey.pdf" "$CORPUS/large-352p-freeculture-linearized.pdf" "$(write_long_book)"
fi

texts="$WORK/texts.txt"
for i in $(seq "$COUNT"); do echo "Recipient $i · CONFIDENTIAL"; done >"$texts"

# Milliseconds per output of a whole run of COUNT outputs (seconds × 1000 / COUNT), or the failure.
per_output() { awk -v s="$1" -v n="$COUNT" 'BEGIN { if (s + 0 > 0) printf "%.1f", s * 1000 / n; else print s }'; }
# Milliseconds one more output costs: (seconds of COUNT − seconds of one) × 1000 / (COUNT − 1), or "-".
each_output() {
  awk -v s="$1" -v o="$2" -v n="$COUNT" \
    'BEGIN { if (s + 0 > 0 && o + 0 > 0 && n > 1) printf "%.1f", (s - o) * 1000 / (n - 1); else print "-" }'
}

qpdf_runs() { # COUNT overlays of the same file, one process each
  mkdir -p "$WORK/out"
  for i in $(seq "$COUNT"); do
    qpdf "$1" --overlay "$WORK/stamp.pdf" --repeat=1 -- "$WORK/out/peer-$i.pdf"
  done
}

head -n 1 "$texts" >"$WORK/one-text.txt"

echo "$COUNT outputs per run, best of $RUNS, per output in ms (whole: the run / COUNT; each: one more output)"
printf '%-42s %-7s %9s %9s %7s %9s %9s %7s %9s\n' file mode 'ours' 'floor' ratio 'ours' 'floor' ratio 'floor 2T'
printf '%-42s %-7s %9s %9s %7s %9s %9s %7s %9s\n' '' '' whole whole whole each each each whole
for file in "$@"; do
  name="$(basename "$file")"
  # The floor draws the stamp of ours: the form of this file's first output (the harness never replaces a
  # file, so the previous file's goes first).
  rm -f "$WORK/stamped.pdf"
  "$STAMP" "$file" "$WORK/stamped.pdf" --text "Recipient 1 · CONFIDENTIAL" --font "$FONT" >/dev/null 2>&1 ||
    { printf '%-42s stamping failed\n' "$name"; continue; }
  for mode in $MODES; do
    ours_flags=() floor_flags=()
    [ "$mode" = aes128 ] && ours_flags=(--protect) floor_flags=(--aes)
    ours="" floor="" floor2="" ours1="" floor1=""
    for _ in $(seq "$RUNS"); do
      ours=$(lesser "$ours" "$(RUNS=1 best_of "$WORK/out" "$EXPORT" --texts "$texts" --out "$WORK/out" \
        --font "$FONT" "${ours_flags[@]}" "$file")")
      floor=$(lesser "$floor" "$(RUNS=1 best_of "$WORK/floor" "$FLOOR" "$file" \
        "$WORK/stamped.pdf" "$WORK/floor" --count "$COUNT" "${floor_flags[@]}")")
      floor2=$(lesser "$floor2" "$(RUNS=1 best_of "$WORK/floor" "$FLOOR" "$file" \
        "$WORK/stamped.pdf" "$WORK/floor" --count "$COUNT" --threads 2 "${floor_flags[@]}")")
      ours1=$(lesser "$ours1" "$(RUNS=1 best_of "$WORK/out" "$EXPORT" --texts "$WORK/one-text.txt" \
        --out "$WORK/out" --font "$FONT" "${ours_flags[@]}" "$file")")
      floor1=$(lesser "$floor1" "$(RUNS=1 best_of "$WORK/floor" "$FLOOR" "$file" \
        "$WORK/stamped.pdf" "$WORK/floor" --count 1 "${floor_flags[@]}")")
    done
    ours_each=$(each_output "$ours" "$ours1") floor_each=$(each_output "$floor" "$floor1")
    printf '%-42s %-7s %9s %9s %7s %9s %9s %7s %9s\n' "$name" "$mode" "$(per_output "$ours")" \
      "$(per_output "$floor")" "$(ratio "$ours" "$floor")" "$ours_each" "$floor_each" \
      "$(ratio "$ours_each" "$floor_each")" "$(per_output "$floor2")"
  done
done

echo
first="$1"
ours="" peer=""
for _ in $(seq "$RUNS"); do
  ours=$(lesser "$ours" "$(RUNS=1 best_of "$WORK/out" "$EXPORT" --texts "$texts" --out "$WORK/out" --font "$FONT" "$first")")
  peer=$(lesser "$peer" "$(RUNS=1 best_of "$WORK/out" qpdf_runs "$first")")
done
echo "$COUNT outputs of $(basename "$first") against $COUNT qpdf --overlay processes; one lseek costs" \
  "$("$LSEEK_COST" | awk '{ print $2 }') ns here"
printf '%-30s %9s %9s %7s\n' '' 'ours (s)' 'qpdf (s)' ratio
printf '%-30s %9s %9s %7s\n' "$COUNT outputs" "$ours" "$peer" "$(ratio "$ours" "$peer")"

plain="" dialog=""
for _ in $(seq "$RUNS"); do
  plain=$(lesser "$plain" "$(RUNS=1 best_of "$WORK/out" "$EXPORT" --texts "$texts" --out "$WORK/out" --font "$FONT" "$first")")
  dialog=$(lesser "$dialog" "$(RUNS=1 best_of "$WORK/out" "$EXPORT" --texts "$texts" --out "$WORK/out" --font "$FONT" --dialog "$first")")
done
cost=$(awk -v d="$dialog" -v p="$plain" 'BEGIN { if (p + 0 > 0 && d + 0 > 0) printf "%+.1f%%", (d - p) * 100 / p; else printf "-" }')
printf '%-30s %9s %9s %7s\n' "$COUNT with the dialog" "$dialog" "$plain" "$cost"
