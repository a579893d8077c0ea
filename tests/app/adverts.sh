#!/usr/bin/env bash
# Adverts and the rating dialog from the command line, checked in the scene dump: the menu's
# manager asks for the rating dialog, which opens from the third run on; --show-advert brings an interstitial (its close control
# shown after its delay) over the menu or the test track, or the banner; with --ads-fail no
# advert appears and the run goes on; a level ridden under a shown advert finishes and pays;
# a bad kind is status 2.
set -uo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail=0
run=0
# scene ARGS...: a headless run of 300 frames (5 s); the dump in $dir/scene.json.
scene() {
  run=$((run + 1))
  "$game" --headless --frames 300 --data-dir "$dir/data$run" --dump-scene "$dir/scene.json" "$@" >/dev/null 2>"$dir/err" ||
    { echo "FAIL: $* -> status $?"; cat "$dir/err"; fail=1; }
}
# check PYTHON-EXPRESSION WHAT: evaluates over the dump's roots, `root(name)` and `on(name)`.
check() {
  python3 - "$dir/scene.json" "$1" <<'PY' || { echo "FAIL: $2"; fail=1; }
import json, sys
d = json.load(open(sys.argv[1]))
roots = d["nodes"]
def root(name):
    return next((n for n in roots if n["name"] == name), None)
def find(n, name):
    if n["name"] == name: return n
    for c in n.get("children", []):
        f = find(c, name)
        if f: return f
    return None
def on(path):
    first, *rest = path.split("/")
    n = root(first)
    for p in rest:
        n = n and find(n, p)
    return bool(n and n["active"])
sys.exit(0 if eval(sys.argv[2]) else 1)
PY
}

# The menu asks for the rating at every start; the dialog itself waits for the third run.
scene --scene 0
check 'on("Reklam") and root("RatingDialog") is None and root("HouseInterstitial") is None' "a first run: no rating dialog and no advert"
for again in 2 3; do
  "$game" --headless --frames 300 --data-dir "$dir/data$run" --dump-scene "$dir/scene.json" --scene 0 >/dev/null 2>"$dir/err" ||
    { echo "FAIL: run $again -> status $?"; cat "$dir/err"; fail=1; }
done
check 'on("Reklam") and on("RatingDialog")' "the third run shows the rating dialog"

scene --scene 0 --show-advert interstitial
check 'on("HouseInterstitial/Close")' "an interstitial over the menu with its close control"

scene --scene test-track --show-advert interstitial --ads-delay 2
check 'on("HouseInterstitial/Close") and on("rigid_bike")' "an interstitial over the test track"

scene --scene test-track --show-advert interstitial --ads-delay 4.5
check 'on("HouseInterstitial") and not on("HouseInterstitial/Close")' "the close control waits for its delay"

scene --scene 0 --show-advert banner
check 'on("HouseBanner/Strip")' "the banner over the menu"

scene --scene test-track --show-advert interstitial --ads-fail
check 'root("HouseInterstitial") is None and on("Reklam") and on("rigid_bike")' "a failing advert shows nothing"

# A level ridden to its end under the adverts: the interstitial came over the ride, and the
# finish still paid into the first launch's wallet.
"$game" --headless --scene 11 --autopilot --show-advert interstitial --data-dir "$dir/ride" \
  --dump-scene "$dir/scene.json" 2>"$dir/err" | grep -q ' finished=yes ' ||
  { echo "FAIL: level 11 not finished under adverts"; cat "$dir/err"; fail=1; }
check 'root("HouseInterstitial") is not None' "the interstitial over the ride"
money="$("$game" --dump-prefs --data-dir "$dir/ride" | awk -F'\t' '$1 == "money" { print $3 }')"
[ "${money:-0}" -gt 250 ] || { echo "FAIL: level 11 under adverts paid nothing (money ${money:-none})"; fail=1; }

scene --scene 0 --show-advert rating
check 'on("RatingDialog")' "the rating dialog on request"

if "$game" --headless --frames 1 --data-dir "$dir/bad" --show-advert popup >/dev/null 2>"$dir/err"; then
  echo "FAIL: --show-advert popup was accepted"; fail=1
elif [ $? -ne 2 ]; then
  echo "FAIL: --show-advert popup: want status 2"; fail=1
fi
[ $fail -eq 0 ] && echo "adverts ok"
exit $fail
