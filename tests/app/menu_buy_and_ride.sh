#!/usr/bin/env bash
# The menu as a player scripts it, from a fresh data directory: browse to level 2, buy it,
# start it, let the autopilot ride it to the finish, and come back to the menu. Afterwards
# "Level2" is 1 and "money" is 250 - the price + the finish reward. A purchase with too
# little money changes nothing.
set -euo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

cat >"$dir/buy.txt" <<'SCRIPT'
0.2 press choose.joy
0.5 tap Singleplayerr
2.5 tap singleSagsol.sag
3.0 tap satinAl
3.5 tap Basla
scene 2
0.5 autopilot on
80 press MenuButton
scene 0
2 quit
SCRIPT
ride="$("$game" --headless --data-dir "$dir/a" --input-script "$dir/buy.txt" 2>/dev/null | grep '^ride:')"
echo "$ride"
grep -q 'finished=yes' <<<"$ride"
grep -q 'level=2' <<<"$ride"
run="$(sed -E 's/.* run=([0-9.]+).*/\1/' <<<"$ride")"
# Level 2's finish pays 175 under 49 s, 120 under 62 s, 60 otherwise; it costs 150.
reward="$(awk -v t="$run" 'BEGIN { print (t < 49 ? 175 : (t < 62 ? 120 : 60)) }')"
dump="$("$game" --dump-prefs --data-dir "$dir/a")"
grep -qx $'Level2\tint\t1' <<<"$dump" || { echo "$dump"; exit 1; }
grep -qx "money"$'\t'"int"$'\t'"$((250 - 150 + reward))" <<<"$dump" || { echo "reward $reward"; echo "$dump"; exit 1; }

# Level 3 costs 260: with 250 the lock stays and the start button refuses it.
cat >"$dir/poor.txt" <<'SCRIPT'
0.2 press choose.joy
0.5 tap Singleplayerr
2.5 tap singleSagsol.sag
2.8 tap singleSagsol.sag
3.0 tap satinAl
3.5 tap Basla
6 quit
SCRIPT
"$game" --headless --data-dir "$dir/b" --input-script "$dir/poor.txt" --dump-scene "$dir/scene.json" 2>/dev/null
dump="$("$game" --dump-prefs --data-dir "$dir/b")"
grep -qx $'money\tint\t250' <<<"$dump" || { echo "$dump"; exit 1; }
! grep -q '^Level3' <<<"$dump" || { echo "$dump"; exit 1; }
echo "menu buy and ride ok"
