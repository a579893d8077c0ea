#!/usr/bin/env bash
# Two headless games on the real clock at an uncapped frame rate (thousands of frames a
# second) against a server with its default settings: both ride the race track to the end on
# the autopilot, each sees the other's finish, the server drops no reliable message and
# closes no connection, and both race times are on the leaderboard screen's "Race" board.
# Rides the track in real time: about a minute and a half.
set -euo pipefail
game="$1"
server="$2"
source "$(dirname "$0")/online_common.sh"
start_default_server "$dir/server.log"
play_frames=$((1 << 40))

# Each rides to the finish, brakes there and waits for the other's finish before it quits.
race='0 tap quickMatch
scene 22
until GoText
0 autopilot on
until FinishPanel
0 autopilot off
0 key down Down
until OpponentFinishedPanel
1 quit'
play a "$race" --real-clock &
a=$!
play b "$race" --real-clock &
b=$!
wait $a || { echo "a failed:"; cat "$dir/a.out"; exit 1; }
wait $b || { echo "b failed:"; cat "$dir/b.out"; exit 1; }

# A third player's leaderboard screen: its last row is the race's board, with the better time.
play c '0.2 press choose.joy
until te has Baglanildi
0 tap SkorTahtasi
until ServicesOverlay/Card/Entry22 has Race
until ServicesOverlay/Card/Entry22 has :
until ServicesOverlay/Card/Entry22 has    Rider
0.2 quit' --scene 0
stop_server

for p in a b; do
  grep -q "finished=yes" "$dir/$p.out" || { echo "$p did not finish:"; cat "$dir/$p.out"; exit 1; }
  check "$dir/$p.json" 'active("OpponentFinishedPanel")' "$p did not see the other's finish"
  # Faster than a 240 Hz display, where two packets a frame used to outrun the default limit.
  check "$dir/$p.json" 'd["frames"] / d["unscaledTime"] > 240' "$p ran too slowly to tell"
  echo "$p: $(dump "$dir/$p.json" '"%d frames in %.1f s, %.0f a second" % (d["frames"], d["unscaledTime"], d["frames"] / d["unscaledTime"])')"
done
python3 - "$dir" <<'PY'
import json, re, sys
d = sys.argv[1]
log = open(d + "/server.log").read()
# No reliable packet dropped, nothing closed for flooding, and the drops that there are (none
# expected) named by the stop line.
stop = re.search(r"stopped; relayed (\d+) messages, dropped (\d+) packets \((\d+) reliable\), closed (\d+) connections", log)
assert stop, log
relayed, dropped, reliable, closed = map(int, stop.groups())
assert reliable == 0 and closed == 0, log
assert not re.search(r"dropped \d+ packets so far, [1-9]", log), log
names = dict(re.findall(r'register player (\d+) "([^"]+)"', log))
scores = {names[p]: int(v) for v, p in re.findall(r"score (\d+) on CgkIt9rv3lYQEAIQ22 by player (\d+)", log)}
assert len(scores) == 2, ("race times on the race track's board", scores, log)
def walk(n):
    yield n
    for c in n.get("children", []):
        yield from walk(c)
nodes = [n for r in json.load(open(d + "/c.json"))["nodes"] for n in walk(r)]
row = next(c["text"] for n in nodes if n["name"] == "Entry22" for c in n["components"] if c["type"] == "UIText")
# The better time; on a tie (the autopilot's times fall on the 20 ms physics steps) either rider.
v = min(scores.values())
want = ["Race   %d:%02d.%03d   %s" % (v // 60000, v // 1000 % 60, v % 1000, name) for name in scores if scores[name] == v]
assert row in want, (row, want)
print("race: relayed %d, dropped %d (%d reliable), closed %d; times %s; board row %r" %
      (relayed, dropped, reliable, closed, scores, row))
PY
