#!/usr/bin/env bash
# A run ridden by keys (pedal, steering, slow motion, a crash and a restart at the checkpoint)
# is recorded and replays headless to the same ride line; the best finished run of a level is
# kept in the data directory and a damaged one moved aside; a replay of another simulation
# version, a damaged or a missing file is a message and status 2.
set -euo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "replay: $*"; exit 1; }
expect_status() {  # STATUS TEXT COMMAND...: exits with STATUS, TEXT on stderr
  local want="$1" text="$2"
  shift 2
  set +e
  "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  set -e
  [ "$got" -eq "$want" ] || fail "$* exited $got, not $want: $(cat "$dir/err")"
  grep -qF -- "$text" "$dir/err" || fail "$*: no \"$text\" in: $(cat "$dir/err")"
}

cat >"$dir/keys" <<'SCRIPT'
9.5 key down Up
12 key down Q
12.2 key up Q
14 key down Left
14.3 key up Left
20 key down Right
20.4 key up Right
24 key down R
24.2 key up R
26 key down Left
26.2 key up Left
31 key down Right
31.3 key up Right
36 key down Left
36.5 key up Left
SCRIPT
# No server: the runs stay offline (--services names a port nobody listens on).
offline=(--services 127.0.0.1:1)
"$game" --headless --scene 3 --input-script "$dir/keys" --frames 2400 --data-dir "$dir/data" "${offline[@]}" \
        --record "$dir/keys.trvr" 2>/dev/null | grep '^ride: ' >"$dir/recorded"
grep -q '^ride: .* crashed=yes .* pos=' "$dir/recorded" || fail "the scripted ride: $(cat "$dir/recorded")"
"$game" --headless --replay "$dir/keys.trvr" >"$dir/replayed"
cmp "$dir/recorded" "$dir/replayed" || fail "replayed $(cat "$dir/replayed"), recorded $(cat "$dir/recorded")"
size=$(stat -c %s "$dir/keys.trvr")
[ "$size" -lt 8000 ] || fail "40 s of riding by keys take $size bytes"

# The autopilot to the finish: its run becomes the level's best, and replays as it rode.
"$game" --headless --scene 1 --autopilot --data-dir "$dir/data" "${offline[@]}" 2>/dev/null | grep '^ride: ' >"$dir/ride1"
grep -q 'finished=yes' "$dir/ride1" || fail "level 1: $(cat "$dir/ride1")"
best="$dir/data/best-run-1.trvr"
[ -s "$best" ] || fail "no best run of level 1 kept"
# (Less the autopilot's own view check and air time, hidden= and air=, which a replay, driven by no
# autopilot, lacks.)
sed 's/ hidden=[0-9.]*//; s/ air=[0-9.]*//' "$dir/ride1" >"$dir/ride1.outcome"
"$game" --headless --replay "$best" | cmp - "$dir/ride1.outcome" || fail "the best run does not replay as ridden"
# A damaged best run is moved aside with a message, and the next finish is kept.
printf 'TRVRgarbage' >"$best"
"$game" --headless --scene 1 --autopilot --data-dir "$dir/data" "${offline[@]}" >/dev/null 2>"$dir/err"
grep -q 'best run of level 1 could not be read' "$dir/err" || fail "no message for the damaged best run: $(cat "$dir/err")"
[ -s "$best.damaged" ] || fail "the damaged best run was not moved aside"
"$game" --headless --replay "$best" >/dev/null || fail "no new best run after the damaged one"

# Another simulation version (bytes 6-9 of the header): refused, naming both.
python3 - "$dir/keys.trvr" "$dir/other.trvr" <<'PY'
import struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
v = struct.unpack_from('<I', b, 6)[0]
struct.pack_into('<I', b, 6, v + 1)
open(sys.argv[2], 'wb').write(b)
PY
this=$("$game" --version | sed -n 's/^simulation version //p')
expect_status 2 "simulation version $((this + 1))" "$game" --headless --replay "$dir/other.trvr"
grep -qF "simulation version $this" "$dir/err" || fail "the message does not name this game's version: $(cat "$dir/err")"
# A byte changed inside, a file cut short, not a run at all, no file.
python3 -c "import sys; b=bytearray(open(sys.argv[1],'rb').read()); b[200]^=1; open(sys.argv[2],'wb').write(b)" \
  "$dir/keys.trvr" "$dir/flipped.trvr"
expect_status 2 "damaged" "$game" --headless --replay "$dir/flipped.trvr"
head -c 100 "$dir/keys.trvr" >"$dir/short.trvr"
expect_status 2 "ends early" "$game" --headless --replay "$dir/short.trvr"
expect_status 2 "not a Trelvan run" "$game" --headless --replay "$dir/keys"
expect_status 2 "cannot read" "$game" --headless --replay "$dir/none.trvr"
# --record in a launch that rides no level.
expect_status 1 "nothing was recorded" "$game" --headless --scene 0 --frames 3 --data-dir "$dir/data" "${offline[@]}" \
  --record "$dir/x"
echo "replay: ok ($size bytes for the scripted ride)"
