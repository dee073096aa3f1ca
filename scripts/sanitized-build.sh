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
# Stop at the first report, with a stack of symbols. Leaks are checked; the leak
# suppressions name only third-party libraries.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=${_sanitizers}/asan.supp"
export LSAN_OPTIONS="suppressions=${_sanitizers}/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Stacks name functions and lines.
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
