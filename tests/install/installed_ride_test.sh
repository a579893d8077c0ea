#!/usr/bin/env bash
# The installed game rides the test track to the finish from an unrelated working directory,
# with no hint of where the build or the source tree is.
#   installed_ride_test.sh CMAKE BUILD_DIR
source "$(dirname "$0")/common.sh"
cmake="$1" build="$2"
p="$scratch/prefix"
install_into "$cmake" "$build" "$p" >/dev/null
mkdir -p "$scratch/elsewhere"
cd "$scratch/elsewhere"
# The autopilot quits at the finish by itself; the timeout only stops a ride that never ends.
out="$(env -u TRELVAN_ASSET_DIR HOME="$scratch/home" XDG_DATA_HOME= timeout 300 "$p/bin/trelvan" --headless \
  --scene test-track --autopilot 2>"$scratch/stderr")" || fail "the installed game exited with $?"
echo "$out"
grep -q '^ride: .*finished=yes' <<<"$out" || fail "the ride did not finish: $(cat "$scratch/stderr")"
if grep -E "audio: warning: sound|not found" "$scratch/stderr"; then fail "the installed game misses a file"; fi
# The player's data went to the default place under HOME, not beside the executable.
[ -d "$scratch/home/.local/share/trelvan" ] || fail "no player data in ~/.local/share/trelvan"
[ -z "$(ls -A "$scratch/elsewhere")" ] || fail "the game wrote into its working directory: $(ls -A)"
finish
