#!/usr/bin/env bash
# Prints the figures tarvek-sheetmeasure gives for every row of a contact sheet: the
# face blend's colour shift (KaplinTransformation cells), the baldness filter's hat
# check and scalp (filter5), the fattening's chin pictures (filters 0 and 1, rerun on
# the working photo) and the glamour's mouth (RavelleTransformation cells):
#   bash scripts/effect-figures.sh [OUTDIR]     (default out/contact-sheet)
# Rows without the cells a measure needs are said and skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-out/contact-sheet}
build=${BUILD:-build}
measure=$build/tools/tarvek-sheetmeasure
[ -x "$measure" ] || { echo "effect-figures: $measure is missing; build first" >&2; exit 1; }
[ -d "$out/cells" ] || { echo "effect-figures: no cells in $out; run scripts/contact-sheet.sh first" >&2; exit 1; }
cells=()
for dir in "$out"/cells/*/; do cells+=("${dir%/}"); done
echo "== blend: KaplinTransformation"
for dir in "${cells[@]}"; do
  printf '%-36s ' "$(basename "$dir")"
  if [ -f "$dir/KaplinTransformation.png" ]; then "$measure" blend "$dir/KaplinTransformation.png"; else echo "not rendered"; fi
done
echo "== bald: filter 5"
"$measure" bald "${cells[@]}" || true
echo "== chin: filters 0 and 1"
"$measure" chin "${cells[@]}" || true
echo "== glamour: RavelleTransformation"
"$measure" glamour "${cells[@]}" || true
