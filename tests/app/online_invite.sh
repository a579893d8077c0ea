#!/usr/bin/env bash
# Invite a friend, the friend accepts from the inbox: two games that met in a quick match
# (and so are each other's recent opponents) meet again, a through the invite screen, b
# through the inbox, both choosing with the screens' keys; both reach the race track.
set -euo pipefail
game="$1"
server="$2"
source "$(dirname "$0")/online_common.sh"
start_server "$dir/server.log"

meet="0 tap quickMatch
scene 22
0.2 quit"
play a "$meet" &
a=$!
play b "$meet"
wait $a
grep -q "room 1 connected" "$dir/server.log" || { cat "$dir/server.log"; exit 1; }

# a opens the invite screen, picks its one friend (1) and sends (Return), then races.
play a "0 tap playWitfFriends
until ServicesOverlay/Card/Entry1
0 key down 1
0.1 key up 1
0.2 key down Return
0.3 key up Return
scene 22
until MatchOverPanel
2 quit" &
a=$!
wait_for "$dir/server.log" "invites player" || { echo "no invitation:"; cat "$dir/server.log" "$dir/a.out"; exit 1; }
# b, started once the invitation waits for it: the inbox, its first invitation pressed (the
# pointer's way, which closes the screen; a chose with the keys); it leaves once a's start message has run its
# countdown to the "GO".
play b "0 tap invations
until ServicesOverlay/Card/Entry1
0 press ServicesOverlay/Card/Entry1
scene 22
until GoText
0.5 quit"
wait $a || { echo "a failed:"; cat "$dir/a.out"; exit 1; }
stop_server

# The players' numbers follow the order in which the two first registered.
inviter="$(sed -n 's/.*player \([0-9]*\) invites player \([0-9]*\) to room 2.*/\1 \2/p' "$dir/server.log")"
[ -n "$inviter" ] || { cat "$dir/server.log"; exit 1; }
set -- $inviter
grep -q "player $2 accepted an invitation to room 2" "$dir/server.log" || { cat "$dir/server.log"; exit 1; }
grep -q "room 2 connected: players $1, $2" "$dir/server.log" || { cat "$dir/server.log"; exit 1; }
for p in a b; do check "$dir/$p.json" 'd["scene"] == 22' "$p is not on the race track"; done
check "$dir/a.json" 'active("MatchOverPanel")' "a did not see b leave"
# b may leave before a's count is through (a may have loaded the track later): 2 s after
# the match ended, a's count has moved off its 9.
check "$dir/a.json" 'comp("RidingCanvas", "gerisay")["count"] < 9' "a's countdown did not start"
