#!/usr/bin/env bash
# The autopilot ends a ride by itself: without --frames it rides the test track to a stop
# past the finish and quits with status 0 and a ride line that says so; --frames still
# cuts the run short.
set -uo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$game" --headless --scene test-track --autopilot --data-dir "$dir/whole" > "$dir/whole.txt"
status=$?
line="$(grep '^ride: ' "$dir/whole.txt")" || fail "no ride line"
echo "whole ride: $line (status $status)"
[ "$status" -eq 0 ] || fail "status $status"
[[ "$line" == *" finished=yes "* ]] || fail "not finished"
[[ "$line" == *" speed=0.0 "* ]] || fail "not stopped"
# It stopped on the run-out, long before the 600 s cap.
time="$(sed -E 's/.* time=([0-9.]+).*/\1/' <<<"$line")"
awk -v t="$time" 'BEGIN { exit !(t > 10 && t < 300) }' || fail "ride time $time"

"$game" --headless --scene test-track --autopilot --frames 300 --data-dir "$dir/short" > "$dir/short.txt"
status=$?
line="$(grep '^ride: ' "$dir/short.txt")" || fail "no ride line with --frames"
echo "300 frames: $line (status $status)"
[ "$status" -eq 0 ] || fail "status $status with --frames"
[[ "$line" == *" finished=no "* ]] || fail "finished within 300 frames"
# 300 frames of 1/60 s: the run stops at 5 s of game time (the ride clock starts at the
# first frame).
time="$(sed -E 's/.* time=([0-9.]+).*/\1/' <<<"$line")"
awk -v t="$time" 'BEGIN { exit !(t > 4.8 && t <= 5.0) }' || fail "ride time $time with --frames 300"
