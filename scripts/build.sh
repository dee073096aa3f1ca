#!/usr/bin/env bash
# Sets up the machine (missing packages only) and builds into build/: the targets
# given (and what they need), or everything. A Release build: without debug
# information it takes two thirds of the time, which is what a newcomer waits for the
# first picture; a tree of one's own for debugging gets RelWithDebInfo, the default.
#
#   bash scripts/build.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j "$(nproc)" "${targets[@]}"
