# Sourced by the bench scripts that run a program as a user would: `home` is a private
# home folder (removed on exit) whose caches last from run to run, as a user's do;
# `in_home PROGRAM ARGS...` runs the program there with its standard error dropped;
# `median` reads numbers, one per line, and prints their median.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home"/{config,data,cache,pictures,runtime}
chmod 700 "$home/runtime"
in_home() {
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/runtime XDG_PICTURES_DIR=$home/pictures "$@" 2>/dev/null
}
median() { sort -n | awk '{v[NR]=$1} END{print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
