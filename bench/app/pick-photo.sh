#!/usr/bin/env bash
# A photo picked in the application, from the file dialog's answer to the markers
# screen, for the sample portrait as JPEGs of 3 and 48 megapixels and for a 48
# megapixel close-up of its face (the face filling most of the frame):
# tarvek-pick-photo in fresh processes, the three photos taken in turn.
#
#   bench/app/pick-photo.sh [RUNS] [BUILD]     (default: 5 runs, build/)
#
# Prints per photo the medians of: the working photo ready (ms), the markers on top
# (ms, the detection overlay's minimum time included), the main loop's longest gap
# (ms) and the peak resident memory (MB); then the 48/3 ratio of the ready times
# (the close-up is "48c").
# Each process runs in a private home folder whose face-model cache is kept from run
# to run, as a user's is; the first, unmeasured run writes it.
set -euo pipefail
runs=${1:-5}
build=${2:-"$(dirname "$0")/../../build"}
program="$build/bench/tarvek-pick-photo"
[ -x "$program" ] || { echo "pick-photo.sh: build $program first" >&2; exit 2; }
. "$(dirname "$0")/private-home.sh"
run() { in_home env QT_QPA_PLATFORM=offscreen "$program" "$@"; }

photos="3 48 48c"
for mp in 3 48; do run --make "$mp" "$home/pictures/sample-${mp}mp.jpg"; done
run --make 48 "$home/pictures/sample-48cmp.jpg" closeup
echo "load: $(uptime | sed 's/.*load average: //')"
run "$home/pictures/sample-3mp.jpg" >/dev/null
for _ in $(seq "$runs"); do
  for mp in $photos; do run "$home/pictures/sample-${mp}mp.jpg" >>"$home/${mp}mp"; done
done
for mp in $photos; do
  printf '%3s MP (median of %d): ready %s ms, markers %s ms, longest gap %s ms, peak %s MB (worst gap %s ms, worst peak %s MB)\n' \
    "$mp" "$runs" "$(awk '{print $1}' "$home/${mp}mp" | median)" "$(awk '{print $2}' "$home/${mp}mp" | median)" \
    "$(awk '{print $3}' "$home/${mp}mp" | median)" "$(awk '{print $4}' "$home/${mp}mp" | median)" \
    "$(awk '{print $3}' "$home/${mp}mp" | sort -n | tail -1)" "$(awk '{print $4}' "$home/${mp}mp" | sort -n | tail -1)"
done
awk -v a="$(awk '{print $1}' "$home/3mp" | median)" -v b="$(awk '{print $1}' "$home/48mp" | median)" \
  'BEGIN{printf "ready 48 MP / 3 MP: %.2f\n", b / a}'
echo "load: $(uptime | sed 's/.*load average: //')"
