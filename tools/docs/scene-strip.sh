#!/usr/bin/env bash
# Makes docs/scenes.png, the README's strip of frames: one frame from each scene, taken
# with the intro's own --screenshot-at on the shipped data, shown at 4:3 side by side.
# Needs a built intro (make build) and ImageMagick's montage.
# The retraces are chosen by eye from `build/intro --headless --data assets --report`.
set -euo pipefail
cd "$(dirname "$0")/../.."
retraces=(900 1700 2600 3400 4600 6000 7400) # one per scene, in playing order
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list=$(IFS=,; echo "${retraces[*]}")
build/intro --headless --data assets --screenshot-at "$list" "$work/" >/dev/null
frames=()
for r in "${retraces[@]}"; do frames+=("$work/$(printf 'frame_%06d.png' "$r")"); done
mkdir -p docs
montage "${frames[@]}" -filter point -resize '320x240!' -tile "${#frames[@]}x1" \
    -geometry +4+4 -background black docs/scenes.png
echo "docs/scenes.png: ${#frames[@]} frames at retraces $list"
