#!/usr/bin/env bash
# Two headless games against one server on loopback: both sign in, quick match, both load
# the race track, each countdown starts on the other's start message, each remote rider
# stands where the other rider is; one rides to the finish (the other shows the
# opponent-finished panel), then quits (the other shows the match-over panel).
set -euo pipefail
game="$1"
server="$2"
source "$(dirname "$0")/online_common.sh"
start_server "$dir/server.log"

# a waits for its countdown (started by b's start message, however late that comes), rides
# to the finish on the autopilot and quits standing there; b waits at the start, and 10 s
# past the match's end (its countdown's nine 1 s steps, however late a's start came).
play a "0 tap quickMatch
scene 22
until GoText
0 autopilot on" &
a=$!
play b "0 tap quickMatch
scene 22
until OpponentFinishedPanel
until MatchOverPanel
10 quit" &
b=$!
wait $a || { echo "a failed:"; cat "$dir/a.out"; exit 1; }
wait $b || { echo "b failed:"; cat "$dir/b.out"; exit 1; }
stop_server

for p in a b; do
  grep -q "services: sign-in succeeded" "$dir/$p.out" || { echo "$p did not sign in:"; cat "$dir/$p.out"; exit 1; }
done
[ "$(grep -c "sign-in player" "$dir/server.log")" -eq 2 ] || { cat "$dir/server.log"; exit 1; }
grep -qE "room 1 connected: players (1, 2|2, 1)$" "$dir/server.log" || { cat "$dir/server.log"; exit 1; }
grep -q "finished=yes" "$dir/a.out" || { echo "a did not finish:"; cat "$dir/a.out"; exit 1; }

for p in a b; do
  check "$dir/$p.json" 'd["scene"] == 22' "$p is not on the race track"
  # The countdown only runs on the opponent's start message in the race track.
  check "$dir/$p.json" 'comp("RidingCanvas", "gerisay")["Basladi"]' "$p's countdown did not start"
done
# Each remote rider stands where the other's rider stands (both still at the end). Positions
# travel unreliably and a quits half a second of game time after it stops (a few real
# milliseconds): under load the last of them may be lost, and b's copy of a then stands a
# few metres back along a's braking (6.2 m seen once in 40 runs side by side). b stands at
# the start throughout, so a's copy of b is exact.
a_local="$(dump "$dir/a.json" 'body("CokOyuncuHareket")["position"]')"
b_local="$(dump "$dir/b.json" 'body("CokOyuncuHareket")["position"]')"
check "$dir/b.json" "dist(node('remote_bike')['position'], $a_local) < 15.0" "b's remote rider is not where a stopped"
check "$dir/a.json" "dist(node('remote_bike')['position'], $b_local) < 1.0" "a's remote rider is not where b waits"
check "$dir/b.json" "dist($a_local, $b_local) > 500" "a did not ride away from b"
# The lead display: a past the finish leads, b trails, by the gap between them in whole metres.
gap="$(python3 -c "import math; print(int(math.dist($a_local, $b_local)))")"
check "$dir/a.json" "comp('rigid_bike', 'multiMesafe')['te'].startswith('1st :') and abs(int(comp('rigid_bike', 'multiMesafe')['te'][5:-2]) - $gap) <= 1" "a's lead display"
check "$dir/b.json" "comp('rigid_bike', 'multiMesafe')['te'] == '2st :' + str(int(dist(node('remote_bike')['position'], $b_local))) + '.m'" "b's lead display"
# b: the opponent finished, then the match ended when a quit.
check "$dir/b.json" 'active("OpponentFinishedPanel") and active("MatchOverPanel")' "b's panels"
# The race's end: a finished first and won; b, still at the start, lost, and its
# opponent-finished panel says so in the words of its youlose label.
check "$dir/a.json" 'comp("RidingCanvas", "RaceOutcome")["result"] == "won" and active("youwin") and not active("youlose")' "a's outcome"
check "$dir/b.json" 'comp("RidingCanvas", "RaceOutcome")["result"] == "lost"' "b's outcome"
check "$dir/b.json" 'next(x for c in node("OpponentFinishedPanel")["children"] if c["name"] == "text" for x in c["components"] if x["type"] == "UIText")["text"] == comp("youlose", "UIText")["text"] != ""' "b's opponent-finished panel"
grep -q "player [12] left room 1" "$dir/server.log"
echo "race: a $a_local, b $b_local, gap $gap m"
