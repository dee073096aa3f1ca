#!/usr/bin/env bash
# Renders every filter and every effect alone on each test portrait (the two bundled
# ones and those tarvek-portraitgen derives from them) and lays the results out as one
# contact sheet, a row per portrait:
#   bash scripts/contact-sheet.sh [OUTDIR]        (default out/contact-sheet)
# Needs a build (bash scripts/build.sh). The sheet is OUTDIR/contact-sheet.png; each
# cell is OUTDIR/cells/PORTRAIT/COLUMN.png and its run's output COLUMN.log beside it.
# ROWS (default: every portrait) and COLUMNS (comma-separated) choose a part, CELL
# the cell width in pixels, JOBS the runs at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-out/contact-sheet}
build=${BUILD:-build}
columns=${COLUMNS:-original,filter0,filter1,filter2,filter5,filter6,filter9,filter13,SelvikTransformation,RavelleTransformation,KaplinTransformation,ZorvanTransformation,FenwixTransformation}
for tool in "$build/app/tarvek-render" "$build/tools/tarvek-portraitgen" "$build/tools/tarvek-contactsheet"; do
  [ -x "$tool" ] || { echo "contact-sheet: $tool is missing; build first (bash scripts/build.sh)" >&2; exit 1; }
done

"$build/tools/tarvek-portraitgen" "$out/portraits" >/dev/null
# Every portrait it derives is a row unless ROWS names some.
rows=${ROWS:-$(cd "$out/portraits" && ls -- *.png | sed 's/\.png$//' | LC_ALL=C sort | paste -sd, -)}
# One line per cell: portrait, column, and whether this run also writes the working
# photo (the first rendered column of each row does).
jobs_list=$(for row in ${rows//,/ }; do
  first=yes
  for column in ${columns//,/ }; do
    [ "$column" = original ] && continue
    echo "$row $column $first"
    first=no
  done
done)
render() {
  local row=$1 column=$2 dir=$out/cells/$1 args=()
  mkdir -p "$dir"
  case $column in
    filter*) args=(--filter "${column#filter}") ;;
    *) args=(--effect "$column") ;;
  esac
  [ "$3" = yes ] && args+=(--original "$dir/original.png")
  rm -f "$dir/$column.png"
  "$build/app/tarvek-render" "$out/portraits/$row.png" -o "$dir/$column.png" "${args[@]}" >"$dir/$column.log" 2>&1 ||
    echo "contact-sheet: $row $column failed (see $dir/$column.log)" >&2
}
export -f render
export out build
echo "$jobs_list" | xargs -P "${JOBS:-3}" -L 1 bash -c 'render "$@"' _
"$build/tools/tarvek-contactsheet" "$out/contact-sheet.png" "$out/cells" "$rows" "$columns" "${CELL:-200}"
