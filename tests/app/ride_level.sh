#!/usr/bin/env bash
# The autopilot rides level N from its start to its finish without a crash, from a fresh data
# directory; the finish pays into the wallet of the first launch. Further options go to the game.
#   ride_level.sh TRELVAN N [OPTION...]
set -euo pipefail
game="$1"
level="$2"
shift 2
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
line="$("$game" --headless --scene "$level" --autopilot --data-dir "$dir" "$@" | grep '^ride:')"
echo "$line"
grep -q " level=$level " <<<"$line" || { echo "no level=$level"; exit 1; }
grep -q " finished=yes " <<<"$line" || { echo "level $level not finished"; exit 1; }
grep -q " crashed=no " <<<"$line" || { echo "level $level: a crash"; exit 1; }
# The rider never hidden from the view for more than 0.3 s in a row.
hidden="$(sed -n 's/.* hidden=\([0-9.]*\).*/\1/p' <<<"$line")"
[ -n "$hidden" ] || { echo "no hidden="; exit 1; }
awk -v h="$hidden" 'BEGIN { exit !(h <= 0.3) }' || { echo "level $level: the rider hidden for $hidden s"; exit 1; }
money="$("$game" --dump-prefs --data-dir "$dir" | awk -F'\t' '$1 == "money" { print $3 }')"
[ "$money" -gt 250 ] || { echo "money $money: no reward"; exit 1; }
