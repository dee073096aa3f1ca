#!/usr/bin/env bash
# Sets up, builds and runs the main job (tarvek-render). Without arguments it renders
# the bundled sample portrait into out/; arguments go to tarvek-render as they are.
# Only tarvek-render and what it needs are built, so the first picture comes as soon
# as they are; scripts/test.sh builds the rest into the same tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh tarvek-render
export QT_QPA_PLATFORM=offscreen
if [ $# -eq 0 ]; then
  mkdir -p out
  set -- -o out/astronaut-tarvek.png --original out/astronaut-working.png
fi
./build/app/tarvek-render "$@"
