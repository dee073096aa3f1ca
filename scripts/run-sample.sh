#!/usr/bin/env bash
# Sets up, builds and runs the main job (tarvek-render). Without arguments it renders
# the bundled sample portrait into out/; arguments go to tarvek-render as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
if [ $# -eq 0 ]; then
  mkdir -p out
  set -- -o out/astronaut-tarvek.png --original out/astronaut-working.png
fi
./build/app/tarvek-render "$@"
