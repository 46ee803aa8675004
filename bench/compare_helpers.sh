# Sourced by the comparison scripts (they set ROOT and CORPUS first, and WORK and RUNS before the timings).

# The release programs the benches run (the harnesses may be given in the environment).
BUILD="$ROOT/build/release"
EXPORT="${EXPORT:-$BUILD/tools/workspace/dorvalink_export}"
STAMP="${STAMP:-$BUILD/tools/stamp/dorvalink_stamp}"
FLOOR="$BUILD/bench/export_floor"
LSEEK_COST="$BUILD/bench/lseek_cost"
# The recipe's font, as an export would pass it (without one the system default CJK collection is loaded).
FONT="${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}"

# Stops the bench with a message naming CORPUS when its folder is missing.
require_corpus() {
  [ -d "$CORPUS" ] || { echo "CORPUS: no folder at $CORPUS (set CORPUS to the folder of the test PDFs)" >&2; exit 1; }
}

# Builds the release programs (benchmarks included) when one of the given ones is missing.
require_programs() {
  local program
  for program in "$@"; do
    [ -x "$program" ] || { "$ROOT/dev" build >/dev/null; return 0; }
  done
}

# Stops the bench when one of the given outside tools is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run ./dev setup" >&2; exit 1; }
  done
}

# Writes the one-page stamp PDF that qpdf overlays to "$WORK/stamp.pdf": the same text as ours, drawn in the
# middle of a Letter page. Its lengths, cross-reference table and trailer are exact, so qpdf reads it as it
# is instead of repairing it on every run.
write_overlay_stamp() {
  local content='q /G1 gs 0.12 0.16 0.22 rg 0.707 0.707 -0.707 0.707 306 396 cm BT /F1 40 Tf -170 -14 Td (CONFIDENTIAL) Tj ET Q'
  local objects=(
    '<< /Type /Catalog /Pages 2 0 R >>'
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>'
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> /ExtGState << /G1 << /ca 0.3 >> >> >> /Contents 5 0 R >>'
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>'
    "<< /Length ${#content} >>
stream
$content
endstream"
  )
  local pdf=$'%PDF-1.4\n' offsets=() i
  for i in "${!objects[@]}"; do
    offsets+=("${#pdf}")
    pdf+="$((i + 1)) 0 obj
${objects[$i]}
endobj
"
  done
  local xref="${#pdf}"
  pdf+="xref
0 $(( ${#objects[@]} + 1 ))
0000000000 65535 f"$'\r\n'
  for i in "${offsets[@]}"; do pdf+="$(printf '%010d' "$i") 00000 n"$'\r\n'; done
  pdf+="trailer
<< /Size $(( ${#objects[@]} + 1 )) /Root 1 0 R >>
startxref
$xref
%%EOF
"
  LC_ALL=C printf '%s' "$pdf" >"$WORK/stamp.pdf"
}

# Makes the 2,464-page book (the corpus's 352-page book seven times over, with object streams, ~2.4 MB) in
# "$WORK" and prints its path.
write_long_book() {
  local book="$CORPUS/large-352p-freeculture-linearized.pdf" long="$WORK/book-2464p-objstm.pdf"
  qpdf --empty --pages "$book" "$book" "$book" "$book" "$book" "$book" "$book" -- --object-streams=generate "$long"
  echo "$long"
}

# Best wall-clock seconds of $RUNS runs of the command; `out` (a file or a folder) is removed before each
# run. A failed run prints the last line of its error output instead.
best_of() {
  local out="$1"; shift
  local best=""
  for _ in $(seq "$RUNS"); do
    rm -rf "$out"
    local start end
    start=$(date +%s.%N)
    if ! "$@" >/dev/null 2>"$WORK/err"; then
      echo "failed($(tail -n 1 "$WORK/err"))"
      return 0
    fi
    end=$(date +%s.%N)
    best=$(awk -v b="$best" -v s="$start" -v e="$end" 'BEGIN { t = e - s; if (b == "" || t < b) b = t; printf "%.3f", b }')
  done
  echo "$best"
}

# The smaller of two timings; an empty or failed one counts as none.
lesser() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 <= 0) print b; else if (b + 0 <= 0 || a + 0 <= b + 0) print a; else print b }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else printf "-" }'; }
