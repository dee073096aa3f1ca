#!/usr/bin/env bash
# The sanitized run: builds the test suites that guard files, pictures and screens
# with AddressSanitizer and UndefinedBehaviorSanitizer (clang) into build-sanitize/,
# and runs them headless. Any report from the project's own code fails the run;
# sanitizers/ holds the few reports of third-party libraries that are let through,
# each with its reason.
#
#   bash scripts/sanitize.sh [SUITE...]   (default: the suites below)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitized-build.sh

# The suites that read outside input (pictures, property lists, library folders)
# and the screens' event handling. The live-video, social and promotion suites are
# left to the normal run to keep CI within its time on two cores.
SUITES=("$@")
if [ ${#SUITES[@]} -eq 0 ]; then
  SUITES=(test_platform test_library test_engine test_ui test_screens test_app)
fi

sanitized_build "${SUITES[@]}" tarvek-render
export QT_QPA_PLATFORM=offscreen
labels=$(IFS='|'; echo "${SUITES[*]}")
cd build-sanitize
ctest --output-on-failure -j "$(nproc)" --timeout 900 -L "^(${labels})\$"
