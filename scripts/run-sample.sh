#!/usr/bin/env bash
# Sets up, builds and runs the main job (tarvek-render) on the bundled sample portrait.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
./build/app/tarvek-render/tarvek-render "$@"
