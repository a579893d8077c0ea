#!/usr/bin/env bash
# Two things a player chose or reached, scripted from the menu and the finish panel, with the
# stored preferences before and after:
# - the garage's ✔ tapped before any browsing keeps the colour in use (bought in an earlier
#   launch) instead of putting the first colour back;
# - the settings' erase asks first: Escape on its question keeps everything, its ✔ erases;
# - a level ridden past its first checkpoint and left for the next level from the finish panel:
#   the restart key in the next level puts the bicycle at that level's start, not at its
#   checkpoint of the same number.
set -euo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
prefs() { echo "--dump-prefs $1:"; "$game" --dump-prefs --data-dir "$2" | grep -E "$3" | sed 's/^/  /'; }
pref() { "$game" --dump-prefs --data-dir "$1" | awk -F'\t' -v k="$2" '$1 == k { print $3 }'; }

cat >"$dir/buy.txt" <<'SCRIPT'
0.2 press choose.joy
0.5 tap shopp
3.0 tap PisikletSec.sag
3.5 tap AdamAl.renk
4.0 quit
SCRIPT
cat >"$dir/keep.txt" <<'SCRIPT'
0.2 press choose.joy
0.5 tap shopp
3.0 tap AdamAl.renk
3.5 quit
SCRIPT
"$game" --headless --data-dir "$dir/g" --input-script "$dir/buy.txt" >/dev/null 2>&1
prefs "before (colour 1 bought and in use)" "$dir/g" '^(money|secilenRenk|bisikletRenk)'
[ "$(pref "$dir/g" secilenRenk)" = 1 ] || { echo "the purchase did not put colour 1 in use"; exit 1; }
"$game" --headless --data-dir "$dir/g" --input-script "$dir/keep.txt" >/dev/null 2>&1
prefs "after (the garage's colour ✔ tapped at once)" "$dir/g" '^(money|secilenRenk|bisikletRenk)'
[ "$(pref "$dir/g" secilenRenk)" = 1 ] || { echo "the ✔ put another colour in use than the one shown"; exit 1; }

# The erase: asked, then refused with Escape; asked again and accepted. (A rated game: no
# rating dialog takes the Escape.)
printf 'stars=5\n' >"$dir/g/rating"
cat >"$dir/ask.txt" <<'SCRIPT'
0.2 press choose.joy
0.5 tap settingss
3 tap EraseAll
3.5 key down Escape
3.6 key up Escape
4 quit
SCRIPT
cat >"$dir/erase.txt" <<'SCRIPT'
0.2 press choose.joy
0.5 tap settingss
3 tap EraseAll
3.5 tap onmouse
scene 0
1 quit
SCRIPT
"$game" --headless --data-dir "$dir/g" --input-script "$dir/ask.txt" >/dev/null 2>&1
prefs "after the erase's question, refused" "$dir/g" '^(money|secilenRenk)'
[ "$(pref "$dir/g" secilenRenk)" = 1 ] || { echo "the question alone erased"; exit 1; }
"$game" --headless --data-dir "$dir/g" --input-script "$dir/erase.txt" >/dev/null 2>&1
prefs "after the erase, accepted" "$dir/g" '^(money|secilenRenk)'
[ -z "$(pref "$dir/g" secilenRenk)" ] && [ "$(pref "$dir/g" money)" = 250 ] || { echo "the erase left progress"; exit 1; }

# Level 1 on the autopilot to its finish panel; there, buy and ride level 2; in level 2, once
# its countdown is over, the restart key.
cat >"$dir/finish.txt" <<'SCRIPT'
0.5 autopilot on
until FinishPanel
1 quit
SCRIPT
cat >"$dir/next.txt" <<'SCRIPT'
0.5 autopilot on
until FinishPanel
1 autopilot off
1.5 press levelSon.Sag
2 press levelSon.KilitAc
2.5 press levelSon.Yukle
scene 2
12 key down R
12.2 key up R
13 quit
SCRIPT
"$game" --headless --scene 1 --data-dir "$dir/b" --input-script "$dir/finish.txt" >/dev/null 2>&1
prefs "before (level 1 finished)" "$dir/b" '^(check|Level|money)'
[ "$(pref "$dir/b" check)" -ge 1 ] || { echo "the ride passed no checkpoint: nothing to carry"; exit 1; }
"$game" --headless --scene 1 --data-dir "$dir/a" --input-script "$dir/next.txt" --dump-scene "$dir/level2.json" >/dev/null 2>&1
prefs "after (level 2 from the finish panel, restart key)" "$dir/a" '^(check|Level|money)'
[ "$(pref "$dir/a" check)" = 0 ] || { echo "level 2 starts with a checkpoint of level 1's run"; exit 1; }
python3 - "$dir/level2.json" <<'PY'
import json, math, sys
def walk(n):
    yield n
    for c in n.get("children", []):
        yield from walk(c)
nodes = {}
for r in json.load(open(sys.argv[1]))["nodes"]:
    for n in walk(r):
        nodes.setdefault(n["name"], n)
bike, start = nodes["rigid_bike"]["position"], nodes["start"]["position"]
gap = math.dist(bike, start)
print(f"level 2 after the restart key: the bicycle {gap:.2f} m from the start")
sys.exit(0 if gap < 1 else "the restart did not put the bicycle at level 2's start")
PY
echo "choices kept"
