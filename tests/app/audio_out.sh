#!/usr/bin/env bash
# What a player hears, written by --audio-out on a headless ride of level 1: the autopilot
# rides from the countdown's "GO" and the wind rises with the speed; then a hard steer into
# the scenery crashes the bicycle: the ride's loudest moment, well over the wind. The ride ends two seconds after the ragdoll appears, so the crash lies two
# seconds before the file's end.
set -euo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cat >"$dir/ride.script" <<'SCRIPT'
0 autopilot on
25 autopilot off
25 key down Up
25 key down Left
until adam3-(Clone)
2 quit
SCRIPT
"$game" --headless --scene 1 --data-dir "$dir/data" --services 127.0.0.1:1 --input-script "$dir/ride.script" \
  --audio-out "$dir/ride.wav" >"$dir/out" 2>&1 || { cat "$dir/out"; exit 1; }
grep -q "crashed=yes" "$dir/out" || { echo "no crash:"; cat "$dir/out"; exit 1; }
python3 - "$dir/ride.wav" <<'PY'
import array, math, sys, wave
w = wave.open(sys.argv[1])
assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, 44100), w.getparams()
s = array.array("h", w.readframes(w.getnframes()))
seconds = len(s) / 2 / 44100
def rms(t0, t1):
    part = s[int(t0 * 44100) * 2:int(t1 * 44100) * 2]
    return math.sqrt(sum(x * x for x in part) / max(1, len(part)))
def loudest(t0, t1, window=0.05):  # the loudest 50 ms between t0 and t1
    return max(rms(t0 + i * window, t0 + (i + 1) * window) for i in range(int((t1 - t0) / window)))
go = 9.0  # the countdown's nine steps
crash = seconds - 2.0
slow, fast = rms(go + 0.5, go + 1.5), rms(go + 8, go + 10)
wind, bang = rms(crash - 2, crash - 0.3), loudest(crash - 0.2, crash + 0.3)
# When the loudest 50 ms of the five seconds up to the crash and half a second past it are.
windows = [(rms(crash - 5 + i * 0.05, crash - 5 + (i + 1) * 0.05), crash - 5 + i * 0.05) for i in range(110)]
loudest_at = max(windows)[1] - crash
print("audio: %.1f s; wind %.0f rms 1 s after GO, %.0f at 9 s; crash %.0f over the wind's %.0f, the loudest "
      "moment %+.2f s from the crash" % (seconds, slow, fast, bang, wind, loudest_at))
assert crash > go + 16, "the crash should come after the ride"
assert fast > 2 * slow, "the wind does not rise with the speed"
assert bang > 2 * wind, "no crash over the wind"
assert -0.2 <= loudest_at <= 0.3, "the loudest moment is not the crash"
PY
# A file that cannot be written is a message and status 1, before anything runs.
status=0
"$game" --headless --frames 2 --data-dir "$dir/data" --audio-out "$dir/none/x.wav" 2>"$dir/err" || status=$?
[ "$status" -eq 1 ] && grep -q "trelvan: error: --audio-out: cannot write $dir/none/x.wav" "$dir/err" ||
  { echo "an unwritable --audio-out: status $status"; cat "$dir/err"; exit 1; }
