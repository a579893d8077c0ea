#!/usr/bin/env bash
# man_page_test.sh catches a man page that falls behind: each case breaks a copy of the page
# and expects the check to fail with the message that names what broke.
#   man_page_check_test.sh TRELVAN MAN_PAGE README
source "$(dirname "$0")/common.sh"
trelvan="$1" man_page="$2" readme="$3"
check="$(dirname "$0")/man_page_test.sh"

# drop HEADING: the page without the .TP entry whose heading line is HEADING.
drop() {
  awk -v h="$1" '
    skipping && /^\.(TP|SH|PP)/ { skipping = 0 }
    skipping { next }
    /^\.TP$/ { if ((getline next_line) > 0 && next_line == h) { skipping = 1; next } print; print next_line; next }
    { print }' "$man_page"
}

cases=(
  'drop .B \-\-autopilot|option --autopilot of --help is missing'
  'drop .BI \-\-frames " N"|option --frames of --help is missing'
  'drop .BR \-h ", " \-\-help|option --help of --help is missing'
  'drop .B Hand brake|control missing from the man page: "Hand brake Keys: Space. Gamepad: B."'
  'pad|control missing from the man page: "Pause Keys: Escape. Gamepad: Start."'
  'extra|the man page documents --turbo, which --help lacks'
)
for c in "${cases[@]}"; do
  how="${c%%|*}" expect="${c#*|}"
  broken="$scratch/trelvan.6"
  case "$how" in
    drop\ *) drop "${how#drop }" >"$broken" ;;
    pad) sed 's/^Gamepad: Start\.$/Gamepad: Select./' "$man_page" >"$broken" ;;
    extra) sed 's/^\.SH CONTROLS$/.TP\n.B \\-\\-turbo\nGo faster.\n&/' "$man_page" >"$broken" ;;
  esac
  cmp -s "$broken" "$man_page" && fail "$how: the copy was not broken"
  if out="$("$check" "$trelvan" "$broken" "$readme" 2>&1)"; then
    fail "$how: the check passed on a broken page"
  elif ! grep -qF -- "FAIL: $expect" <<<"$out"; then
    fail "$how: expected \"$expect\", got: $out"
  fi
done
# And the page as shipped passes.
"$check" "$trelvan" "$man_page" "$readme" >/dev/null || fail "the shipped page fails the check"
finish
