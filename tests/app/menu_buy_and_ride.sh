#!/usr/bin/env bash
# The menu as a player scripts it, from a fresh data directory: browse to level 2, buy it,
# start it, let the autopilot ride it to the finish, and come back to the menu. Afterwards
# "Level2" is 1 and "money" is 250 - the price + the finish reward. A purchase with too
# little money changes nothing.
set -euo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# value FILE TYPE FIELD: FIELD of the first behaviour TYPE in the scene dump FILE.
value() {
  python3 - "$@" <<'PY'
import json, sys
def walk(n):
    yield n
    for c in n.get("children", []):
        yield from walk(c)
d = json.load(open(sys.argv[1]))
for n in (m for r in d["nodes"] for m in walk(r)):
    for c in n["components"]:
        if c["type"] == sys.argv[2]:
            print(c[sys.argv[3]])
            sys.exit(0)
sys.exit("no " + sys.argv[2] + " in " + sys.argv[1])
PY
}

# What the game says level 2 costs (the lock's price once the arrows show it) and pays
# (its finish line's bands), so that the check follows the level table.
cat >"$dir/browse.txt" <<'SCRIPT'
0.2 press choose.joy
0.5 tap Singleplayerr
2.5 tap singleSagsol.sag
3.0 quit
SCRIPT
"$game" --headless --data-dir "$dir/p" --input-script "$dir/browse.txt" --dump-scene "$dir/menu.json" >/dev/null 2>&1
[ "$(value "$dir/menu.json" satinAl a)" = 1 ] || { echo "the lock does not show level 2"; exit 1; }
price="$(value "$dir/menu.json" satinAl money)"
"$game" --headless --scene 2 --frames 2 --data-dir "$dir/l" --dump-scene "$dir/level2.json" >/dev/null 2>&1
bands=()
for f in ZamanEniyi NormalZaman EnIyiPara OrtaPara EnKotuPara; do bands+=("$(value "$dir/level2.json" finish "$f")"); done
echo "level 2: price $price, pays ${bands[2]} under ${bands[0]} s, ${bands[3]} under ${bands[1]} s, else ${bands[4]}"
[ "$price" -le 250 ] || { echo "level 2 costs more than the first balance: the purchase cannot be checked"; exit 1; }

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
# The finish line's rule: both limits strict.
reward="$(awk -v t="$run" -v best="${bands[0]}" -v normal="${bands[1]}" -v a="${bands[2]}" -v b="${bands[3]}" \
  -v c="${bands[4]}" 'BEGIN { print (best > t ? a : (normal > t ? b : c)) }')"
dump="$("$game" --dump-prefs --data-dir "$dir/a")"
grep -qx $'Level2\tint\t1' <<<"$dump" || { echo "$dump"; exit 1; }
grep -qx "money"$'\t'"int"$'\t'"$((250 - price + reward))" <<<"$dump" || { echo "reward $reward"; echo "$dump"; exit 1; }

# Level 3 costs more than the first balance: the lock stays and the start button refuses it.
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
[ "$(value "$dir/scene.json" satinAl a)" = 2 ] || { echo "the lock does not show level 3"; exit 1; }
price3="$(value "$dir/scene.json" satinAl money)"
[ "$price3" -gt 250 ] || { echo "level 3 costs $price3, not more than the first balance: the refusal cannot be checked"; exit 1; }
dump="$("$game" --dump-prefs --data-dir "$dir/b")"
grep -qx $'money\tint\t250' <<<"$dump" || { echo "$dump"; exit 1; }
! grep -q '^Level3' <<<"$dump" || { echo "$dump"; exit 1; }
echo "menu buy and ride ok"
