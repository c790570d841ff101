#!/usr/bin/env bash
# What a seek costs: for each retrace R, the instructions (callgrind) of a headless run
# that starts at R (--start-at R, Esc at once) against a run from 0 that ends at R
# (Esc at R), and their ratio; then the wall time of a seek to the show's last retrace,
# the least of five runs.
# Usage: tools/perf/seek.sh [BUILD_DIR] [R ...]   (needs valgrind)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
shift || true
retraces=("$@")
[ ${#retraces[@]} -gt 0 ] || retraces=(1077 3500 8068)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
intro=("$build/intro" --headless --data "$root/assets")

instructions() { # command... -> instructions executed, from callgrind's summary
    valgrind --tool=callgrind --callgrind-out-file="$scratch/cg.out" "$@" >/dev/null 2>"$scratch/cg.log"
    grep -E '^==[0-9]+== Collected' "$scratch/cg.log" | awk '{print $4}' | tr -d ,
}

for r in "${retraces[@]}"; do
    plain=$(instructions "${intro[@]}" --press "esc@$r")
    seek=$(instructions "${intro[@]}" --start-at "$r" --press "esc@$r")
    awk -v r="$r" -v p="$plain" -v s="$seek" 'BEGIN {
        printf "retrace %5d: run to it %14.0f instructions, seek to it %14.0f (%.3f times)\n",
               r, p, s, s / p }'
done
best=999
for _ in 1 2 3 4 5; do
    /usr/bin/time -o "$scratch/time.txt" -f '%e' "${intro[@]}" --start-at 8068 >/dev/null 2>&1
    best=$(awk -v a="$best" -v b="$(cat "$scratch/time.txt")" 'BEGIN { print (b < a) ? b : a }')
done
echo "seek to the last retrace (--start-at 8068): $best s wall, the least of five runs"
