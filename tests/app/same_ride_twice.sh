#!/usr/bin/env bash
# Two runs of the same binary with the same input (the autopilot on the test track) end in
# the same scene, bit for bit: every pose in the dump is printed with round-trip precision.
set -euo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
for run in 1 2; do
  mkdir -p "$dir/data$run"
  "$game" --headless --scene test-track --autopilot --frames 900 --data-dir "$dir/data$run" \
          --dump-scene "$dir/scene$run.json" > "$dir/ride$run.txt"
done
grep -q '^ride: ' "$dir/ride1.txt"
cmp "$dir/ride1.txt" "$dir/ride2.txt"
cmp "$dir/scene1.json" "$dir/scene2.json"
grep -q '"rigid_bike"' "$dir/scene1.json"
echo "same ride twice: $(cat "$dir/ride1.txt")"
