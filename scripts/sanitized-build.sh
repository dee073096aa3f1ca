# Sourced by scripts/sanitize.sh and scripts/fuzz.sh: the set-up and build of the
# sanitized tree build-sanitize/ (clang, ASan + UBSan, libFuzzer coverage), and the
# sanitizers' run-time options.

sanitized_build() {
  bash scripts/setup.sh
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTARVEK_SANITIZE=ON -DTARVEK_FUZZ=ON >/dev/null
  cmake --build build-sanitize -j "${TARVEK_JOBS:-$(nproc)}" --target "$@"
}

_sanitizers="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/sanitizers"
# Stop at the first report, with a stack of symbols.
# Leaks are not looked for in the test suites: LeakSanitizer stops every thread at
# exit to scan their stacks, and with the worker threads of Qt, Mesa and our own
# queues still winding down, its tracer itself crashes now and then ("Tracer caught
# signal 11"): a failure of the tool, not a finding, that would fail CI at random.
# The fuzz targets, single-threaded, look for leaks after every input (fuzz.sh).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=${_sanitizers}/asan.supp"
export LSAN_OPTIONS="suppressions=${_sanitizers}/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Stacks name functions and lines.
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
