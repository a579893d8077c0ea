#!/usr/bin/env bash
# Adverts never hold a level up: the autopilot rides every level from its start to its finish,
# entered with the menu's advert manager and an interstitial asked for, once with every advert
# load failing and once with the adverts shown over the ride; each finish pays.
#   level_rides_with_adverts.sh TRELVAN
set -uo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail=0
for level in $(seq 1 21); do
  for mode in fail show; do
    data="$dir/$level-$mode"
    extra=()
    [ "$mode" = fail ] && extra=(--ads-fail)
    line="$("$game" --headless --scene "$level" --autopilot --data-dir "$data" --show-advert interstitial \
      --dump-scene "$dir/scene.json" "${extra[@]}" 2>"$dir/err" | grep '^ride:')"
    money="$("$game" --dump-prefs --data-dir "$data" | awk -F'\t' '$1 == "money" { print $3 }')"
    shown="$(python3 -c 'import json,sys; print(any(n["name"] == "HouseInterstitial" for n in json.load(open(sys.argv[1]))["nodes"]))' "$dir/scene.json")"
    want=True
    [ "$mode" = fail ] && want=False
    if ! grep -q " finished=yes " <<<"$line" || [ "${money:-0}" -le 250 ] || [ "$shown" != "$want" ]; then
      echo "FAIL: level $level, adverts $mode: $line money=${money:-none} interstitial=$shown"; cat "$dir/err"; fail=1
    fi
  done
done
[ $fail -eq 0 ] && echo "every level finished and paid with failing and with shown adverts"
exit $fail
