#!/usr/bin/env bash
# How long the application takes to show its home screen, beside how long
# tarvek-render takes to print its usage, and how many shared libraries each has
# loaded by then.
#
#   DISPLAY=:N bench/app/start-time.sh [RUNS] [DIR...]
#
# Each DIR holds a build's tarvek and tarvek-render (default: build/app); give two
# builds to compare them in one run, their runs taken in turn. Needs a running X
# server (Xvfb will do) whose window manager places windows by itself (twm with
# RandomPlacement), and xdotool and xwd. The home screen counts as drawn and
# settled at the first picture the window then keeps for 0.3 s (its roll of the grid
# into view, half a second after it appears, is the screen's own animation); the
# window is sampled with xwd, so the figure is a few milliseconds late. Each build
# runs in a private home folder, warmed by one run that is not counted (the first
# start of a version shows its news).
set -euo pipefail

runs=${1:-5}
shift || true
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=("$(dirname "$0")/../../build/app")
: "${DISPLAY:?start-time.sh needs an X server: set DISPLAY}"
for tool in xdotool xwd md5sum; do command -v $tool >/dev/null || { echo "start-time.sh: $tool is missing" >&2; exit 2; }; done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

home_for() { # DIR-INDEX
  local home="$scratch/home$1"
  mkdir -p "$home"/{config,data,cache,pictures} "$home/runtime"
  chmod 700 "$home/runtime"
  echo "$home"
}

# Runs tarvek once; prints "SECONDS LIBRARIES".
start_once() { # PROGRAM HOME
  local program=$1 home=$2
  local t0 pid window="" shot last="" changedAt="" libs=0 now
  t0=$EPOCHREALTIME
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/runtime XDG_PICTURES_DIR=$home/pictures "$program" >/dev/null 2>&1 &
  pid=$!
  while :; do
    now=$EPOCHREALTIME
    if [ -z "$window" ]; then
      window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
    fi
    if [ -n "$window" ]; then
      shot=$(xwd -silent -id "$window" 2>/dev/null | md5sum | cut -c1-32 || true)
      if [ "$shot" != "$last" ]; then
        last=$shot
        changedAt=$now
        libs=$(grep -o '/[^ ]*\.so[^ ]*' "/proc/$pid/maps" 2>/dev/null | sort -u | wc -l || echo 0)
      elif awk -v a="$now" -v b="$changedAt" 'BEGIN{exit !(a - b >= 0.3)}'; then
        break
      fi
    fi
    if awk -v a="$now" -v b="$t0" 'BEGIN{exit !(a - b > 30)}'; then changedAt=$now; break; fi
  done
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v a="$changedAt" -v b="$t0" -v l="$libs" 'BEGIN{printf "%.3f %d\n", a - b, l}'
}

usage_once() { # RENDER
  local t0=$EPOCHREALTIME
  "$1" --help >/dev/null 2>&1 || true
  awk -v a="$EPOCHREALTIME" -v b="$t0" 'BEGIN{printf "%.3f\n", a - b}'
}

render_libraries() { # RENDER: what it has loaded when it runs its main()
  LD_DEBUG=libs "$1" --help 2>&1 >/dev/null | grep -c 'calling init:' || true
}

median() { sort -n | awk '{v[NR]=$1} END{print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

echo "load: $(uptime | sed 's/.*load average: //')"
for i in "${!dirs[@]}"; do
  home=$(home_for "$i")
  start_once "${dirs[$i]}/tarvek" "$home" >/dev/null
done
for r in $(seq "$runs"); do
  for i in "${!dirs[@]}"; do
    start_once "${dirs[$i]}/tarvek" "$scratch/home$i" >>"$scratch/start$i"
    usage_once "${dirs[$i]}/tarvek-render" >>"$scratch/usage$i"
  done
done
for i in "${!dirs[@]}"; do
  s=$(cut -d' ' -f1 "$scratch/start$i" | median)
  l=$(cut -d' ' -f2 "$scratch/start$i" | median)
  u=$(median <"$scratch/usage$i")
  rl=$(render_libraries "${dirs[$i]}/tarvek-render")
  awk -v d="${dirs[$i]}" -v s="$s" -v l="$l" -v u="$u" -v rl="$rl" -v n="$runs" 'BEGIN{
    printf "%s (median of %d)\n  home screen drawn and settled: %.3f s, %d shared libraries loaded\n", d, n, s, l
    printf "  tarvek-render --help: %.3f s, %d shared libraries\n  ratios: time %.1fx, libraries %.2fx\n", u, rl, s / u, l / rl }'
done
echo "load: $(uptime | sed 's/.*load average: //')"
