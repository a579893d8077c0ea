#!/usr/bin/env bash
# The data directory: an empty value is a bad value; a store that cannot be written is still
# read (the dump, the game), and the game says why it cannot save.
set -uo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'chmod -R u+w "$dir"; rm -rf "$dir"' EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }

"$game" --headless --frames 1 --data-dir "" 2>"$dir/err"; status=$?
[ $status -eq 2 ] && grep -q -- "--data-dir: the value is empty" "$dir/err" || say "empty --data-dir: status $status, $(cat "$dir/err")"

# A store, then made unwritable: the directory and its files lose their write bits. Root
# ignores those bits, so as root the game runs as "nobody".
data="$dir/data"
"$game" --headless --frames 5 --data-dir "$data" 2>/dev/null || say "first launch"
before="$("$game" --dump-prefs --data-dir "$data")"
chmod 755 "$dir"
chmod a-w "$data" "$data"/*
as=()
[ "$(id -u)" -eq 0 ] && as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
after="$("${as[@]}" "$game" --dump-prefs --data-dir "$data" 2>"$dir/err")"; status=$?
[ $status -eq 0 ] && [ "$after" = "$before" ] || say "dump of a read-only store: status $status, $(cat "$dir/err")"
"${as[@]}" "$game" --headless --frames 5 --data-dir "$data" >/dev/null 2>"$dir/err"; status=$?
[ $status -eq 0 ] && grep -q "the preferences cannot be saved (the directory $data is not writable" "$dir/err" \
  || say "game on a read-only store: status $status, $(cat "$dir/err")"
[ "$("$game" --dump-prefs --data-dir "$data")" = "$before" ] || say "the read-only store changed"
# A dump of a directory that does not exist names it and creates nothing.
"$game" --dump-prefs --data-dir "$dir/none" 2>"$dir/err"; status=$?
[ $status -eq 1 ] && grep -q "$dir/none does not exist" "$dir/err" && [ ! -e "$dir/none" ] \
  || say "dump of a missing directory: status $status, $(cat "$dir/err")"
[ $fail -eq 0 ] && echo "data directory ok"
exit $fail
