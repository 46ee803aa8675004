# Sourced by the comparison scripts (they set WORK and RUNS first).

# Writes the one-page stamp PDF that qpdf overlays to "$WORK/stamp.pdf": the same text as ours, drawn in the
# middle of a Letter page.
write_overlay_stamp() {
  cat >"$WORK/stamp-raw.pdf" <<'PDF'
%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> /ExtGState << /G1 << /ca 0.3 >> >> >> /Contents 5 0 R >> endobj
4 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> endobj
5 0 obj << /Length 96 >> stream
q /G1 gs 0.12 0.16 0.22 rg 0.707 0.707 -0.707 0.707 306 396 cm BT /F1 40 Tf -170 -14 Td (CONFIDENTIAL) Tj ET Q
endstream endobj
trailer << /Root 1 0 R >>
%%EOF
PDF
  qpdf "$WORK/stamp-raw.pdf" "$WORK/stamp.pdf" 2>/dev/null || [ -s "$WORK/stamp.pdf" ]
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
