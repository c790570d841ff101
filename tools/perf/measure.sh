#!/usr/bin/env bash
# Measures what the show costs, with figures anyone can reproduce:
# instructions (callgrind) of the whole show headless against the same song rendered to
# a WAV at 44.1 kHz by xmp and by openmpt123, the CPU time of the show and of xmp, and
# the peak memory of a headless run.
# Usage: tools/perf/measure.sh [BUILD_DIR]   (needs valgrind, xmp, openmpt123)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
song=$root/assets/vurider.s3m
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

instructions() { # command... -> instructions executed, from callgrind's summary
    valgrind --tool=callgrind --callgrind-out-file="$scratch/cg.out" "$@" >/dev/null 2>"$scratch/cg.log"
    grep -E '^==[0-9]+== Collected' "$scratch/cg.log" | awk '{print $4}' | tr -d ,
}

show=$(instructions "$build/intro" --headless --data "$root/assets")
xmp_cost=$(cd "$scratch" && instructions xmp --nocmd -q -o "$scratch/xmp.wav" "$song")
# xmp mixes with cubic spline interpolation unless told otherwise; the show's libxmp mixes
# with linear interpolation, libxmp's default. The same song with linear, for comparison.
xmp_linear=$(cd "$scratch" && instructions xmp --nocmd -q -i linear -o "$scratch/xmp.wav" "$song")
cp "$song" "$scratch/song.s3m"
mpt_cost=$(cd "$scratch" && instructions openmpt123 -q --force --no-float --render "$scratch/song.s3m")
# CPU seconds (user + system), the least of five runs of each, taken in turns so that a
# busy moment of the machine hits both alike.
cpu_seconds() { # command... -> user + system seconds of one run
    /usr/bin/time -o "$scratch/time.txt" -f '%U %S' "$@" >/dev/null 2>&1
    awk '{print $1 + $2}' "$scratch/time.txt"
}
show_cpu=999
xmp_cpu=999
for _ in 1 2 3 4 5; do
    t=$(cpu_seconds "$build/intro" --headless --data "$root/assets")
    show_cpu=$(awk -v a="$show_cpu" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
    t=$(cd "$scratch" && cpu_seconds xmp --nocmd -q -o "$scratch/xmp.wav" "$song")
    xmp_cpu=$(awk -v a="$xmp_cpu" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
done
peak=$( { /usr/bin/time -v "$build/intro" --headless --data "$root/assets" >/dev/null; } 2>&1 |
        awk -F': ' '/Maximum resident set size/ {print $2}')

printf 'whole show headless (intro --headless): %s instructions\n' "$show"
printf 'song to WAV by xmp:                     %s instructions\n' "$xmp_cost"
printf 'song to WAV by xmp -i linear:           %s instructions\n' "$xmp_linear"
printf 'song to WAV by openmpt123:              %s instructions\n' "$mpt_cost"
awk -v a="$show" -v b="$xmp_cost" -v c="$mpt_cost" -v d="$xmp_linear" \
    'BEGIN { printf "show / xmp: %.2f   show / xmp -i linear: %.2f   show / openmpt123: %.2f\n", a / b, a / d, a / c }'
printf 'CPU time, least of 5 runs: show %s s, xmp %s s, show / xmp: %s\n' "$show_cpu" "$xmp_cpu" \
    "$(awk -v a="$show_cpu" -v b="$xmp_cpu" 'BEGIN { printf "%.2f", a / b }')"
printf 'peak memory of a headless run: %s KiB\n' "$peak"
