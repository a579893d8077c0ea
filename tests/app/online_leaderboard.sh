#!/usr/bin/env bash
# The week's top three of a level: three players ride level 1 to its finish, each finish
# reporting its time; the server is stopped and started again on the same database; then the
# main menu's rows read " 1-", "2-" and "3-" with the three names and times as m:s:ms, best
# first.
set -euo pipefail
game="$1"
server="$2"
source "$(dirname "$0")/online_common.sh"
start_server "$dir/server.log"

# Three riders; the later two wait at the start past the "GO" (the run timer counting) so
# that the times differ.
play p1 "0 autopilot on" --scene 1 &
one=$!
play p2 "14 autopilot on" --scene 1 &
two=$!
play p3 "20 autopilot on" --scene 1
wait $one
wait $two
# The runs report at the finish and quit a moment later: wait for the server to have all three.
for _ in $(seq 200); do
  [ "$(grep -c "score .* on CgkIt9rv3lYQEAIQ01" "$dir/server.log")" -ge 3 ] && break
  sleep 0.05
done
stop_server
[ "$(grep -c "score .* on CgkIt9rv3lYQEAIQ01" "$dir/server.log")" -eq 3 ] || { echo "not three reports:"; cat "$dir/server.log"; exit 1; }

start_server "$dir/server2.log"
play menu "until Sira3 has 3-
0.5 quit" --scene 0
stop_server

# The names and the reported values from the server's log; the runs from the games' own lines.
python3 - "$dir" <<'PY'
import json, re, sys
d = sys.argv[1]
def walk(n):
    yield n
    for c in n.get("children", []):
        yield from walk(c)
nodes = [n for r in json.load(open(d + "/menu.json"))["nodes"] for n in walk(r)]
def text(name):
    n = next(n for n in nodes if n["name"] == name)
    return next(c["text"] for c in n["components"] if c["type"] == "Text3D")
rows = [text("Sira%d" % i) for i in (1, 2, 3)]
log = open(d + "/server.log").read()
names = dict(re.findall(r'register player (\d+) "([^"]+)"', log))
reported = {names[p]: int(v) for v, p in re.findall(r"score (\d+) on CgkIt9rv3lYQEAIQ01 by player (\d+)", log)}
runs = [float(re.search(r"run=([0-9.]+)", open("%s/p%d.out" % (d, i)).read()).group(1)) for i in (1, 2, 3)]
print("rows", rows, "reported", reported, "runs", runs)
assert len(reported) == 3, reported
parsed = []
for prefix, row in zip((" 1-", "2-", "3-"), rows):
    m = re.fullmatch(re.escape(prefix) + r"(\S+) (\d+):(\d+):(\d+)", row)
    assert m, "row %r" % row
    parsed.append((m.group(1), int(m.group(2)) * 60000 + int(m.group(3)) * 1000 + int(m.group(4))))
# Every rider on the board once with the value it reported, best (lowest) first.
assert dict(parsed) == reported, (parsed, reported)
assert [v for _, v in parsed] == sorted(reported.values()), parsed
# The reported values are the runs in whole seconds, as milliseconds (10 ms for the printed
# run's rounding).
assert all(v % 1000 == 0 and any(-10 <= r * 1000 - v < 1010 for r in runs) for v in reported.values()), (reported, runs)
assert len(set(reported.values())) == 3, "the three times should differ"
PY
