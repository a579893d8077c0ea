#!/usr/bin/env bash
# --input-script: bad lines exit 2 and a missing object 3, both naming the line; and a ride
# past a checkpoint into the trees, a crash and a restart that puts the bicycle back at that
# checkpoint, at rest, with the run timer counting on.
set -euo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
run() { "$game" --headless --scene 1 --data-dir "$dir/data" --input-script "$dir/script" "$@"; }

# Each bad line alone, after a good first line: status 2 and "script:2:" in the message.
while IFS= read -r bad; do
  printf '0 autopilot on\n%s\n' "$bad" >"$dir/script"
  set +e
  run --frames 5 >/dev/null 2>"$dir/err"
  status=$?
  set -e
  [ $status -eq 2 ] || { echo "'$bad': status $status"; exit 1; }
  grep -q "script:2:" "$dir/err" || { echo "'$bad':"; cat "$dir/err"; exit 1; }
done <<'BAD'
1 jump
x tap start
-1 tap start
1 key down NoSuchKey
1 key sideways Up
1 axis Horizontal 2
1 axis Sideways 0.5
1 accel 0 1
1 autopilot maybe
1 quit now
1 tap
scene x
until
BAD

# A control that is not there when its time comes: status 3, naming the line.
printf '0.5 key down Up\n1 press NoSuchButton\n5 quit\n' >"$dir/script"
set +e
run >/dev/null 2>"$dir/err"
status=$?
set -e
[ $status -eq 3 ] || { echo "missing object: status $status"; exit 1; }
grep -q "script:2:" "$dir/err" || { cat "$dir/err"; exit 1; }

# Past checkpoint 1 (about 270 m in, at 45 km/h), hard left into the trees at 38 s, the
# restart button at 43 s; dumps 2 s and 4 s later.
field() { python3 -c "
import json, sys
d = json.load(open(sys.argv[1]))
def walk(n):
    yield n
    for c in n['children']: yield from walk(c)
nodes = {n['name']: n for r in d['nodes'] for n in walk(r)}
print(eval(sys.argv[2], {'nodes': nodes, 'comp': lambda n, t: next(c for c in nodes[n]['components'] if c['type'] == t)}))
" "$@"; }
for quit in 45 47; do
  rm -rf "$dir/data"
  printf '%s\n' '0 autopilot on' '38 autopilot off' '38 axis Horizontal -1' '41 axis Horizontal 0' \
    '43 press RestartButton' '43.2 release RestartButton' "$quit quit" >"$dir/script"
  run --dump-scene "$dir/dump$quit.json" >/dev/null
  # Crashed into an obstacle between 38 and 41 s: the run timer stood still for a while.
  [ "$(field "$dir/dump$quit.json" "comp('gameScenario', 'keyboardControls')['check']")" = 1 ]
  [ "$(field "$dir/dump$quit.json" "comp('gameScenario', 'keyboardControls')['enabled']")" = True ]
  [ "$(field "$dir/dump$quit.json" "comp('rigid_bike', 'sesControl')['crashed']")" = False ]
  # Back at checkpoint 1, at rest.
  far="$(field "$dir/dump$quit.json" "sum((a - b) ** 2 for a, b in zip(nodes['rigid_bike']['position'], nodes['checkpoint1']['position'])) ** 0.5")"
  speed="$(field "$dir/dump$quit.json" "comp('rigid_bike', 'sesControl')['bikeSpeed']")"
  python3 -c "import sys; sys.exit(0 if $far < 0.5 and $speed < 1 else 1)" || { echo "at $far m, $speed km/h"; exit 1; }
  field "$dir/dump$quit.json" "comp('gameScenario', 'keyboardControls')['Timer']" >"$dir/timer$quit"
done
# The run timer: behind the clock by the time from the crash to the restart, and counting.
python3 - "$(cat "$dir/timer45")" "$(cat "$dir/timer47")" <<'PY'
import sys
a, b = float(sys.argv[1]), float(sys.argv[2])
# 45 s of scene time minus the 9 s countdown is 36 s; the crash held the timer for some seconds.
assert a < 36 - 1, a
assert abs((b - a) - 2) < 0.05, (a, b)
PY
# The autopilot engaged, then disengaged, then the level left for the menu: what it held of the
# level is gone, and the run still ends with status 0 and the ride line.
rm -rf "$dir/data"
printf '%s\n' '0.5 autopilot on' '12 autopilot off' '14 key down Backspace' '14.1 key up Backspace' \
  'scene 0' '1 quit' >"$dir/script"
run --autopilot >"$dir/out" || { echo "leaving the level with the autopilot: status $?"; exit 1; }
grep -q '^ride: ' "$dir/out" || { cat "$dir/out"; exit 1; }
echo "input script ok"
