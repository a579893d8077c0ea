#!/usr/bin/env bash
# The first-launch block commits all or nothing: the game is killed (strace's fault injection,
# SIGKILL) at every call of each system call that changes a file, one run per call, and after
# each kill the store holds either none of the block's keys or all of them.
set -uo pipefail
game="$1"
command -v strace >/dev/null || { echo "strace is not installed (scripts/packages.txt)"; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
strace -f -o /dev/null true || { echo "SKIP: strace cannot trace here"; exit 77; }
# The shell's "Killed" notices of the runs below would drown the result.
exec 2>/dev/null
block="Level1 Slow dil ilkBas kontrol money olum quality sens"
fail=0 kills=0 none=0 all=0
for call in pwrite64 write fdatasync fsync ftruncate; do
  for ((n = 1; ; n++)); do
    d="$dir/$call-$n"
    strace -f -o /dev/null -e trace="$call" -e inject="$call":signal=SIGKILL:when="$n" \
      "$game" --headless --frames 5 --data-dir "$d" >/dev/null
    status=$?
    [ $status -eq 0 ] && break  # fewer than n such calls: nothing was killed
    [ $status -eq 137 ] || { echo "FAIL: $call #$n: status $status, not a kill"; fail=1; break; }
    kills=$((kills + 1))
    stored=0
    if [ -e "$d/prefs.sqlite3" ]; then
      dump="$("$game" --dump-prefs --data-dir "$d")" || { echo "FAIL: $call #$n: the store cannot be read"; fail=1; }
      for k in $block; do grep -q "^$k"$'\t' <<<"$dump" && stored=$((stored + 1)); done
    fi
    case $stored in
      0) none=$((none + 1)) ;;
      9) all=$((all + 1)) ;;
      *) echo "FAIL: killed at $call #$n: $stored of the 9 first-launch keys stored"; fail=1 ;;
    esac
    rm -rf "$d"
    [ $n -lt 400 ] || { echo "FAIL: $call: no end after 400 calls"; fail=1; break; }
  done
done
echo "$kills kills: $none left none of the block, $all all of it"
[ $none -gt 0 ] && [ $all -gt 0 ] || { echo "FAIL: the kills did not fall on both sides of the commit"; fail=1; }
exit $fail
