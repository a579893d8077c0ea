#!/usr/bin/env bash
# Two launches on a fresh data directory, then the dump shows exactly the first-launch keys and
# the checkpoint the menu resets.
set -euo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$game" --headless --frames 100 --data-dir "$dir"
"$game" --headless --frames 100 --data-dir "$dir"
dump="$("$game" --dump-prefs --data-dir "$dir")"
keys="$(printf '%s\n' "$dump" | cut -f1 | tr '\n' ' ')"
[ "$keys" = "Level1 Slow check dil ilkBas kontrol money olum quality sens " ] || { echo "keys: $keys"; exit 1; }
grep -qx $'money\tint\t250' <<<"$dump"
grep -qx $'dil\tint\t5' <<<"$dump"          # LANG=de_DE
grep -qx $'olum\tfloat\t0' <<<"$dump"
grep -qE $'^quality\tint\t[012]$' <<<"$dump"
# Bad options and unknown scenes: status 2.
set +e
"$game" --no-such-option >/dev/null 2>&1; [ $? -eq 2 ] || exit 1
"$game" --headless --scene 99 --data-dir "$dir" >/dev/null 2>&1; [ $? -eq 2 ] || exit 1
# A second process on the same data directory is refused, the first is unharmed.
"$game" --headless --frames 100000000 --data-dir "$dir" & pid=$!
sleep 0.5
"$game" --headless --frames 1 --data-dir "$dir" 2>"$dir/err"; status=$?
kill $pid; wait $pid 2>/dev/null
[ $status -eq 1 ] && grep -q "another Trelvan process" "$dir/err" || { cat "$dir/err"; exit 1; }
echo "first launch ok"
