#!/usr/bin/env bash
# The man page documents exactly the options of the program's --help (the game's or the
# server's), and, given the README, every control of its control table with its keys and
# gamepad buttons.
#   man_page_test.sh PROGRAM MAN_PAGE [README]
source "$(dirname "$0")/common.sh"
trelvan="$1" man_page="$2" readme="${3:-}"

page="$(LC_ALL=C MANWIDTH=400 man -l -P cat "$man_page" | sed 's/.\x08//g')"
# A section's lines: from its heading (flush left) to the next heading.
section() { awk -v s="$1" '/^[A-Z]/ { on = ($0 == s); next } on' <<<"$page"; }

# The options: in --help, the option column; in the man page, the headings of OPTIONS (the
# lines indented as a heading, 7 columns), both as "-h" "--help" ... one a line, sorted.
help_options="$("$trelvan" --help | grep -E '^ +-' | awk '{print $1}' | sed 's/=.*//' | tr ',' '\n' | sort -u)"
[ -n "$help_options" ] || fail "no options in $trelvan --help"
man_options="$(section OPTIONS | grep -E '^ {7}-' | sed -E 's/^ +//; s/, /\n/g' | awk '{print $1}' | sort -u)"
while read -r o; do
  grep -qx -- "$o" <<<"$man_options" || fail "option $o of --help is missing from the man page"
done <<<"$help_options"
while read -r o; do
  [ -z "$o" ] || grep -qx -- "$o" <<<"$help_options" || fail "the man page documents $o, which --help lacks"
done <<<"$man_options"

[ -n "$readme" ] || { finish; exit 0; }
# The controls: each README row "| Control | Keys | Gamepad |" appears in CONTROLS as
# "Control Keys: keys. Gamepad: buttons." (the gamepad part only when the row has one).
controls="$(section CONTROLS | tr -s ' \n' '  ')"
rows="$(awk '/^\| Control \| Keys \| Gamepad \|/ { on = 1; getline; next } on && /^\|/ { print; next } on { exit }' "$readme")"
[ -n "$rows" ] || fail "no control table in $readme"
trim() { sed -E 's/^ +//; s/ +$//' <<<"$1"; }
while IFS='|' read -r _ control keys pad _; do
  control="$(trim "$control")" keys="$(trim "$keys")" pad="$(trim "$pad")"
  want="$control Keys: $keys."
  [ -n "$pad" ] && want="$want Gamepad: $pad."
  grep -qF -- "$want" <<<"$controls" || fail "control missing from the man page: \"$want\""
done <<<"$rows"
finish
