#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time from its seed corpus (fuzz/corpus/),
# built in the sanitized tree (see scripts/sanitize.sh). What the fuzzer finds on
# the way goes to a scratch folder, never into the repository; an input that fails
# is kept in build-sanitize/fuzz-findings/ and fails the run. So is an input that
# makes the code under test ask for more than 512 MB at once: a small file must
# never cost that much memory.
#
#   bash scripts/fuzz.sh [SECONDS_EACH] [TARGET...]   (default: 60 s; every target)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitized-build.sh

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(metadata image product_list ad_banner special_ad update_alert graph_answer token_file)
fi

sanitized_build "${targets[@]/#/fuzz_}"
findings=build-sanitize/fuzz-findings
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One thread here: leaks are looked for after each input. A smaller quarantine of
# freed memory keeps the decoders' large buffers from piling up towards the memory
# limit; a use after free of the last 64 MB freed is still caught.
export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=0/detect_leaks=1}:quarantine_size_mb=64"
# Each fuzzer runs on one thread: as many run at once as there are CPUs, each for
# the full time, and their outcomes are told in the order given.
jobs=${TARVEK_JOBS:-$(nproc)}
fuzz_one() {
  local t=$1
  local dict=()
  if [ -f "fuzz/$t.dict" ]; then dict=(-dict="fuzz/$t.dict"); fi
  local rc=0
  mkdir -p "$scratch/$t"
  "build-sanitize/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=512 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/$t-" "${dict[@]}" \
    "$scratch/$t" "fuzz/corpus/$t" 2>"$scratch/$t.log" || rc=$?
  echo "$rc" >"$scratch/$t.status"
}
running=0
for t in "${targets[@]}"; do
  echo "fuzz: $t for ${seconds} s"
  fuzz_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
status=0
for t in "${targets[@]}"; do
  if [ "$(cat "$scratch/$t.status" 2>/dev/null)" != 0 ]; then
    tail -60 "$scratch/$t.log"
    echo "fuzz: $t FAILED; the input is in $findings/"
    status=1
  else
    grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$scratch/$t.log" | sed "s/^/fuzz: $t /"
  fi
done
exit $status
