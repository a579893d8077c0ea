#!/usr/bin/env bash
# Every failure to write a screenshot is a message and exit status 1; a written one is a PNG
# and status 0.
set -uo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail=0
# expect STATUS MESSAGE-PATTERN ARGS...: runs the game for three frames of the showcase.
expect() {
  local want="$1" pattern="$2"; shift 2
  "$game" --scene showcase --frames 3 --data-dir "$dir/data" "$@" >/dev/null 2>"$dir/err"
  local got=$?
  if [ "$got" -ne "$want" ] || ! grep -q -- "$pattern" "$dir/err"; then
    echo "FAIL: $* -> status $got (want $want), stderr:"; cat "$dir/err"; fail=1
  fi
}
expect 0 "" --screenshot "$dir/shot.png"
head -c 8 "$dir/shot.png" | grep -q PNG || { echo "FAIL: shot.png is not a PNG"; fail=1; }
expect 1 "no screenshot written to $dir/none/x.png: cannot open the file: No such file" --screenshot "$dir/none/x.png"
expect 1 "no screenshot written to $dir/data: cannot open the file: Is a directory" --screenshot "$dir/data"
expect 1 "a headless run draws nothing" --headless --screenshot "$dir/headless.png"
[ -e "$dir/headless.png" ] && { echo "FAIL: the headless run wrote a file"; fail=1; }
if [ -c /dev/full ]; then
  expect 1 "no screenshot written to /dev/full: .*No space left on device" --screenshot /dev/full
  [ -c /dev/full ] || { echo "FAIL: /dev/full is gone"; fail=1; }
fi
[ $fail -eq 0 ] && echo "screenshot failures ok"
exit $fail
