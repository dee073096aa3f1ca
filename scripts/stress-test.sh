#!/usr/bin/env bash
# Runs the built test suite on a busy machine on purpose: the tests share two cores
# (taskset) with six CPU-bound processes that this script starts and stops itself,
# so each test gets about a quarter of a core's time. A test that leans on real
# time, or on one thread winning a race, fails here long before it fails in CI.
#
#   bash scripts/stress-test.sh [--sanitized] [--runs N] [--cores LIST] [--hogs N] [-- CTEST-ARGS...]
#
#   --sanitized   the sanitized tree (build-sanitize/, built by scripts/sanitize.sh)
#                 and its suites, with the sanitizers' options, in place of build/
#   --runs N      whole-suite runs one after another (default 3); every one must pass
#   --cores LIST  the CPUs for the tests and the hogs (default 0,1)
#   --hogs N      CPU-bound processes beside the tests (default 6)
#   CTEST-ARGS    passed to ctest as they are (e.g. -L test_promo, -R Banner)
#
# It builds nothing: build first (scripts/test.sh, scripts/sanitize.sh). Each run's
# wall time and result are printed, and the whole list again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitized=0
runs=3
cores=0,1
hogs=6
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitized) sanitized=1 ;;
    --runs) runs=$2; shift ;;
    --cores) cores=$2; shift ;;
    --hogs) hogs=$2; shift ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "stress-test: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

build_dir=build
if [ "$sanitized" -eq 1 ]; then
  build_dir=build-sanitize
  source scripts/sanitized-build.sh
  # The suites that scripts/sanitize.sh builds and runs, unless the caller chose.
  if [ ${#ctest_args[@]} -eq 0 ]; then
    ctest_args=(-L '^(test_platform|test_library|test_engine|test_ui|test_screens|test_app)$')
  fi
fi
if [ ! -f "$build_dir/CTestTestfile.cmake" ]; then
  echo "stress-test: nothing built in $build_dir/; run scripts/test.sh (or scripts/sanitize.sh) first" >&2
  exit 2
fi

# As many tests at once as the chosen cores, as scripts/test.sh does on a machine of
# that size.
jobs=$(taskset -c "$cores" nproc)

hog_pids=()
stop_hogs() {
  for pid in "${hog_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${hog_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  hog_pids=()
}
trap stop_hogs EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < hogs; ++i)); do
  taskset -c "$cores" bash -c 'while :; do :; done' &
  hog_pids+=($!)
done

export QT_QPA_PLATFORM=offscreen
results=()
status=0
for ((run = 1; run <= runs; ++run)); do
  echo "stress-test: run $run of $runs on CPUs $cores beside $hogs busy processes ($build_dir, ctest -j $jobs)"
  log=$(mktemp)
  kept="$build_dir/stress-run-$run.log"
  rm -f "$kept"
  start=$(date +%s)
  if taskset -c "$cores" ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 900 \
       "${ctest_args[@]}" >"$log" 2>&1; then
    outcome=passed
  else
    outcome=FAILED
    status=1
  fi
  seconds=$(($(date +%s) - start))
  summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary")
  grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Child aborted|Not Run)' "$log" || true
  if [ "$outcome" = FAILED ]; then
    cp "$log" "$kept"
    echo "stress-test: the run's output is in $kept"
  fi
  rm -f "$log"
  line="run $run: $outcome in $((seconds / 60)) min $((seconds % 60)) s; $summary"
  echo "stress-test: $line"
  results+=("$line")
done
stop_hogs
printf 'stress-test: %s\n' "${results[@]}"
exit $status
