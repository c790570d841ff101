#!/usr/bin/env bash
# What the window costs: 60 seconds of the show (4,200 retraces, Esc pressed at the last)
# in a window under Xvfb, where SDL draws on the processor as on a virtual machine or a
# remote desktop, at --scale 4 (1280 x 960) and --scale 2 (640 x 480). Two builds are run
# in turns, so that a busy moment of the machine hits both alike: for each run the CPU
# seconds of the intro (user + system), its wall time and the CPU seconds the X server
# spent meanwhile (it copies the pictures to its screen).
# Usage: tools/perf/window.sh BASE_INTRO NEW_INTRO [ROUNDS]   (needs Xvfb)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
base=$1
new=$2
rounds=${3:-3}
scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1200x24 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb"; rm -rf "$scratch"' EXIT
while [ ! -s "$scratch/display" ]; do sleep 0.1; done
export DISPLAY=:$(cat "$scratch/display")
export SDL_AUDIODRIVER=dummy
tick=$(getconf CLK_TCK)

server_cpu() { # CPU seconds of the X server so far
    awk -v t="$tick" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$xvfb/stat"
}

run() { # name intro scale
    local before after
    before=$(server_cpu)
    /usr/bin/time -o "$scratch/time.txt" -f '%U %S %e' \
        "$2" --data "$root/assets" --scale "$3" --press esc@4200 </dev/null >/dev/null 2>&1
    after=$(server_cpu)
    awk -v n="$1" -v s="$3" -v b="$before" -v a="$after" \
        '{ c = $1 + $2; printf "%-4s --scale %s  intro %6.2f s CPU = %5.1f %% of 60 s; wall %6.1f s (%5.1f %% of it); X server %6.2f s CPU\n",
                  n, s, c, c / 60 * 100, $3, c / $3 * 100, a - b }' "$scratch/time.txt"
}

for _ in $(seq "$rounds"); do
    for scale in 4 2; do
        run base "$base" "$scale"
        run new "$new" "$scale"
    done
done
