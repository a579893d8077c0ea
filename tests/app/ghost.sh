#!/usr/bin/env bash
# The ghost: once a level has a best run, the next ride of it has the best run riding along
# (GhostRider in the scene dump, shown and moving with the run timer, where the best run was
# then); the settings station's ghostOff stores "ghost" 1 and the next ride has none; the
# ghost does not change how the run beside it comes out.
set -euo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "ghost: $*"; exit 1; }
offline=(--services 127.0.0.1:1)
"$game" --headless --scene 1 --autopilot --data-dir "$dir/data" "${offline[@]}" 2>/dev/null | grep '^ride: ' >"$dir/first"
[ -s "$dir/data/best-run-1.trvr" ] || fail "no best run kept"
# The same ride again, now beside its ghost: the same outcome.
"$game" --headless --scene 1 --autopilot --data-dir "$dir/data" "${offline[@]}" 2>/dev/null | grep '^ride: ' >"$dir/second"
cmp "$dir/first" "$dir/second" || fail "the ghost changed the ride: $(cat "$dir/first") / $(cat "$dir/second")"
ghost_at() {  # FRAMES: "shown timer gx gz bx bz" from a dump after FRAMES frames
  "$game" --headless --scene 1 --autopilot --frames "$1" --data-dir "$dir/data" "${offline[@]}" \
    --dump-scene "$dir/dump.json" >/dev/null 2>&1
  python3 - "$dir/dump.json" <<'PY'
import json, sys
found = {}
def walk(n):
    if isinstance(n, dict):
        if n.get('name') in ('GhostRider', 'rigid_bike') and 'position' in n:
            found[n['name']] = n
        for v in n.values(): walk(v)
    elif isinstance(n, list):
        for v in n: walk(v)
walk(json.load(open(sys.argv[1])))
g, b = found.get('GhostRider'), found.get('rigid_bike')
if not g or not b: print('missing'); sys.exit()
c = [c for c in g.get('components', []) if c.get('type') == 'GhostRider'][0]
print(c['shown'], round(c['timer'], 2), g['position'][0], g['position'][2], b['position'][0], b['position'][2])
PY
}
read -r shown1 t1 gx1 gz1 bx1 bz1 <<<"$(ghost_at 700)"
read -r shown2 t2 gx2 gz2 bx2 bz2 <<<"$(ghost_at 1100)"
[ "$shown1" = True ] && [ "$shown2" = True ] || fail "the ghost does not show: $shown1 $shown2"
python3 - "$gz1" "$gz2" "$bz1" "$bz2" <<'PY' || fail "the ghost does not ride with the run: z $gz1 -> $gz2, bicycle $bz1 -> $bz2"
import sys
gz1, gz2, bz1, bz2 = map(float, sys.argv[1:])
# It moves on (tens of metres in 400 frames) and rides where the same run was: within 0.5 m.
assert gz2 - gz1 > 20 and abs(gz1 - bz1) < 0.5 and abs(gz2 - bz2) < 0.5
PY
# Switched off at the settings station: stored, and the next ride has no ghost shown.
cat >"$dir/off" <<'SCRIPT'
0.2 press choose.joy
0.5 tap settingss
2.5 tap ghostOff
3 quit
SCRIPT
"$game" --headless --scene 0 --input-script "$dir/off" --data-dir "$dir/data" "${offline[@]}" >/dev/null 2>&1
"$game" --dump-prefs --data-dir "$dir/data" | grep -qx $'ghost\tint\t1' || fail "ghostOff stored no \"ghost\" 1"
read -r shown3 _ <<<"$(ghost_at 700)"
[ "$shown3" = False ] || fail "the ghost shows although switched off"
echo "ghost: ok (at frame 1100 $gz2 beside the bicycle's $bz2)"
