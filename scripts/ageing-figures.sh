#!/usr/bin/env bash
# Prints the ageing's figures (tarvek-sheetmeasure ageing) for every row of a contact
# sheet rendered with the columns original, filter0, filter2 and SelvikTransformation:
#   bash scripts/ageing-figures.sh [OUTDIR]     (default out/contact-sheet)
# The effect alone is measured against the working photo, filter 2 against filter 0
# (the fattening without the ageing), so that only the ageing's change counts. With
# MAPS=1 each measure also writes its map beside the cell (ageing-COLUMN-map.png).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-out/contact-sheet}
build=${BUILD:-build}
measure=$build/tools/tarvek-sheetmeasure
[ -x "$measure" ] || { echo "ageing-figures: $measure is missing; build first" >&2; exit 1; }
[ -d "$out/cells" ] || { echo "ageing-figures: no cells in $out; run scripts/contact-sheet.sh first" >&2; exit 1; }
for dir in "$out"/cells/*/; do
  row=$(basename "$dir")
  for pair in original:SelvikTransformation filter0:filter2; do
    before=${pair%%:*} after=${pair##*:}
    if [ ! -f "$dir/$before.png" ] || [ ! -f "$dir/$after.png" ]; then
      echo "$row $after: not rendered"
      continue
    fi
    # The eye markers tarvek-render printed for this cell.
    eyes=$(sed -n 's/^markers: left eye (\([^,]*\), \([^)]*\)), right eye (\([^,]*\), \([^)]*\)).*/\1,\2,\3,\4/p' "$dir/$after.log" | head -n 1)
    map=()
    [ "${MAPS:-0}" = 1 ] && map=("$dir/ageing-$after-map.png")
    echo "$row $after:"
    "$measure" ageing "$dir/$before.png" "$dir/$after.png" "${eyes:-}" "${map[@]}" | sed 's/^/  /'
  done
done
