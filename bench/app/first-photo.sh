#!/usr/bin/env bash
# What the application's first photo costs beside its second: tarvek-first-photo in
# fresh processes, with the engines warmed up in the background once the home screen
# is drawn (as the application does) and without (as it did before), taken in turn.
#
#   bench/app/first-photo.sh [RUNS] [BUILD]     (default: 5 runs, build/)
#
# Each process runs in a private home folder whose face-model cache is kept from run
# to run, as a user's is; the first, unmeasured run writes it.
set -euo pipefail
runs=${1:-5}
build=${2:-"$(dirname "$0")/../../build"}
program="$build/bench/tarvek-first-photo"
[ -x "$program" ] || { echo "first-photo.sh: build $program first" >&2; exit 2; }
. "$(dirname "$0")/private-home.sh"
run() { in_home "$program" "$1"; }

echo "load: $(uptime | sed 's/.*load average: //')"
run --cold >/dev/null
for _ in $(seq "$runs"); do
  run --cold >>"$home/cold"
  run --warm >>"$home/warm"
done
for mode in cold warm; do
  first=$(awk '{print $3}' "$home/$mode" | median)
  second=$(awk '{print $10}' "$home/$mode" | median)
  awk -v m="$mode" -v f="$first" -v s="$second" -v n="$runs" 'BEGIN{
    printf "%s (median of %d): first photo %.0f ms, second %.0f ms, first/second %.2f\n", m, n, f, s, f / s }'
done
echo "load: $(uptime | sed 's/.*load average: //')"
