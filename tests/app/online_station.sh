#!/usr/bin/env bash
# The online board's own controls between two games on the real clock: a adds a friend by
# display name (first a name nobody has, then b's), invites b through "Invite 1-3"; b, in the
# menu, sees the invitation with its inviter, opens the leaderboard screen from it (the
# invitation still waits), then declines it; a signs out and stays out through the menu's
# own sign-in.
set -euo pipefail
game="$1"
server="$2"
source "$(dirname "$0")/online_common.sh"
start_server "$dir/server.log"

# type TEXT: script lines that type TEXT on the keyboard, a key every 0.1 s from 0.1.
type() {
  python3 - "$1" <<'PY'
import sys
t = 0.0
for c in sys.argv[1]:
    key = {" ": "Space", "\b": "Backspace", "\n": "Return"}.get(c, c.upper())
    t += 0.05
    print("%.2f key down %s" % (t, key))
    t += 0.05
    print("%.2f key up %s" % (t, key))
PY
}

# b once, to have its account and its name.
play b "until te has Baglanildi
0.2 quit" --scene 0
friend="$(sed -n 's/.*register player [0-9]* "\([^"]*\)".*/\1/p' "$dir/server.log" | head -1)"
[ -n "$friend" ] || { cat "$dir/server.log"; exit 1; }

play_frames=$((1 << 40))
play b "until te has Baglanildi
until RedEt
0.3 tap KabulEt
until ServicesOverlay/Card/Entry22 has Race
0.3 key down Escape
0.4 key up Escape
1 tap RedEt
1.5 quit" --scene 0 --real-clock &
b=$!
# a starts once b is signed in again (its second sign-in), so that the invitation reaches it.
for _ in $(seq 200); do
  [ "$(grep -c "sign-in player 1 on" "$dir/server.log")" -ge 2 ] && break
  sleep 0.05
done

play a "until te has Baglanildi
0 tap AddFriend
until ServicesOverlay/Card/Entry2 has Type
$(type $'nobody\n')
until ServicesOverlay/Card/Entry2 has No player
$(type $'\b\b\b\b\b\b'"$friend"$'\n')
until ServicesOverlay/Card/Entry2 has is a friend now
0.2 key down Escape
0.3 key up Escape
0.5 tap DavetEt
until ServicesOverlay/Card/Entry1 has $friend
$(type $'1\n')
6 tap CikisYap
until te has Baglantida Hata
0.5 quit" --scene 0 --real-clock &
a=$!
wait $a || { echo "a failed:"; cat "$dir/a.out" "$dir/server.log"; exit 1; }
wait $b || { echo "b failed:"; cat "$dir/b.out" "$dir/server.log"; exit 1; }
stop_server

log="$dir/server.log"
must() { grep -qE "$1" "$log" || { echo "$2"; cat "$log"; exit 1; }; }
must "player 2 added friend 1$" "a did not add b"
[ "$(grep -c "added friend" "$log")" -eq 1 ] || { echo "the unknown name was added"; cat "$log"; exit 1; }
must "player 2 invites player 1 to room" "a did not invite b"
must "player 1 declined an invitation" "b did not decline"
must "sign-out player 2" "a did not sign out"
# The decline came after the leaderboard screen: the invitation waited through it.
check "$dir/b.json" 'not active("Invitation")' "b's invitation notice stays after declining"
check "$dir/a.json" 'next(c["text"] for c in node("te")["components"] if c["type"] == "Text3D") == "Baglantida Hata"' "a signed in again at once"
echo "station: $friend added, invited, declined; a signed out"
