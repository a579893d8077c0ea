#!/usr/bin/env bash
# The stored human rides (tests/level/human_rides.txt, from which the level table's time limits
# were set) are still the rides the human rider model rides: a sample of them ridden again
# must take the stored time (within 1 %). When a level or the model changes, regenerate them
# with scripts/human-rides --write tests/level/human_rides.txt and set the limits again.
#   human_rides.sh TRELVAN STORED "LEVEL SEED" ...
set -euo pipefail
game="$1" stored="$2"
shift 2
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
for pair in "$@"; do
  read -r level seed <<<"$pair"
  want="$(awk -v l="$level" -v s="$seed" '$1 == l && $2 == s { print $3 }' "$stored")"
  [ -n "$want" ] || { echo "no stored ride for level $level, run $seed"; exit 1; }
  rm -rf "$dir/d"
  line="$("$game" --headless --scene "$level" --autopilot human --rider-seed "$seed" --data-dir "$dir/d" 2>/dev/null |
    grep '^ride:')"
  echo "$line"
  run="$(sed -n 's/.* run=\([0-9.]*\).*/\1/p' <<<"$line")"
  awk -v a="$run" -v b="$want" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 0.01 * b) }' ||
    { echo "level $level, run $seed: $run s, stored $want s: regenerate the stored rides and the limits"; exit 1; }
done
