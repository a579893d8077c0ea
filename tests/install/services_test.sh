#!/usr/bin/env bash
# The installed server: its systemd unit passes systemd-analyze and carries the hardening, its
# sysusers.d entry makes an unprivileged system user and its tmpfiles.d entry that user's state
# directory, its config file names every option of its command line, and the server reads that
# file with the command line winning.
#   services_test.sh CMAKE BUILD_DIR
source "$(dirname "$0")/common.sh"
cmake="$1" build="$2"
p="$scratch/prefix with space"
install_into "$cmake" "$build" "$p" >/dev/null
bin="$p/bin/trelvan-services"
unit="$p/lib/systemd/system/trelvan-services.service"
conf="$p/etc/trelvan/services.conf"
users="$p/lib/sysusers.d/trelvan-services.conf"
dirs="$p/lib/tmpfiles.d/trelvan-services.conf"
for f in "$bin" "$unit" "$conf" "$users" "$dirs"; do
  [ -f "$f" ] || fail "missing: ${f#"$p/"}"
done

# The unit: clean for systemd-analyze (warnings count: it reports unknown keys and bad values
# and still exits 0), running the installed server on the installed config.
# (its Documentation= names the man page, which verify looks up: the installed one)
verify_out="$(MANPATH="$p/share/man" systemd-analyze verify "$unit" 2>&1)" || fail "systemd-analyze verify failed: $verify_out"
[ -z "$verify_out" ] || fail "systemd-analyze verify warns: $verify_out"
grep -qxF "ExecStart=\"$bin\" --config \"$conf\"" "$unit" || fail "ExecStart does not run $bin --config $conf"
for line in User=trelvan Group=trelvan StateDirectory=trelvan WorkingDirectory=/var/lib/trelvan Restart=on-failure; do
  grep -qx "$line" "$unit" || fail "the unit lacks $line"
done
# Only the state directory is writable: nothing else is opened for writing.
if grep -E '^(ReadWritePaths|LogsDirectory|CacheDirectory|RuntimeDirectory)=' "$unit"; then
  fail "the unit makes more than its state directory writable"
fi
# Hardening as systemd evaluates it (a misspelt key would be ignored, and show here).
security="$(systemd-analyze security --offline=yes --json=short "$unit" 2>/dev/null)" || true
for field in UserOrDynamicUser NoNewPrivileges PrivateTmp ProtectSystem; do
  grep -qF "\"set\":true,\"name\":" <<<"$(grep -oE "\\{[^{}]*\"json_field\":\"$field\"[^{}]*\\}" <<<"$security")" ||
    fail "systemd-analyze security: $field is not set"
done
grep -qE '"json_field":"ProtectSystem","description":"Service has strict read-only' <<<"$security" ||
  fail "ProtectSystem is not strict"
# The overall rating: 2.0 or lower is "OK" or better.
exposure="$(systemd-analyze security --offline=yes "$unit" 2>&1 | sed -nE 's/.*Overall exposure level for [^:]*: ([0-9.]+).*/\1/p')"
[ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' ||
  fail "systemd-analyze security rates the unit ${exposure:-(no rating)}, above 2.0"

# The user: a system account without a login shell, its home the state directory.
mkdir -p "$scratch/root/etc"
systemd-sysusers --root="$scratch/root" "$users" >/dev/null 2>&1 || fail "systemd-sysusers refused $users"
IFS=: read -r name _ uid gid _ home shell < <(grep '^trelvan:' "$scratch/root/etc/passwd" || echo)
[ "$name" = trelvan ] || fail "sysusers made no user trelvan"
[ -n "$uid" ] && [ "$uid" -gt 0 ] && [ "$uid" -lt 1000 ] || fail "trelvan's uid $uid is not a system uid"
[ "$home" = /var/lib/trelvan ] || fail "trelvan's home is $home"
[[ "$shell" == */nologin ]] || fail "trelvan can log in: $shell"
# Its state directory, as the package makes it (so that the server also starts outside systemd).
systemd-tmpfiles --root="$scratch/root" --create "$dirs" >/dev/null 2>&1 || fail "systemd-tmpfiles refused $dirs"
[ "$(stat -c '%u:%g %a' "$scratch/root/var/lib/trelvan" 2>&1)" = "$uid:$gid 750" ] ||
  fail "/var/lib/trelvan is $(stat -c '%u:%g %a' "$scratch/root/var/lib/trelvan" 2>&1), not trelvan's ($uid:$gid) with mode 750"

# The config names every option of the command line (set, or commented out with its value).
options="$("$bin" --help | grep -oE '^ +--[a-z-]+' | sed -E 's/^ +--//' | grep -vx -e help -e config -e version)"
[ -n "$options" ] || fail "no options in trelvan-services --help"
while read -r o; do
  grep -qE "^(# )?$o = " "$conf" || fail "the config does not name --$o"
done <<<"$options"
while read -r o; do
  grep -qx -- "$o" <<<"$options" || fail "the config names $o, which --help lacks"
done < <(sed -nE 's/^(# )?([a-z-]+) = .*/\2/p' "$conf")

# Reading it: each case runs the server on a copy of the config with a free port and a
# database in the scratch folder, then reads its start line (or its refusal).
port=$((20000 + $$ % 20000))
printf 'level-01\nlevel-02\n' >"$scratch/boards.txt"
configured() {  # the shipped config, every line uncommented, pointed at the scratch folder
  sed -E "s/^# ([a-z-]+ = )/\\1/; s|^listen = .*|listen = 127.0.0.1:$port|; s|^db = .*|db = $scratch/conf.sqlite3|;
    s|^boards = .*|boards = $scratch/boards.txt|; s|^idle-exit = .*|idle-exit = 0.2|" "$conf"
}
configured >"$scratch/all.conf"
{ configured; echo "no-such-option = 1"; } >"$scratch/extra.conf"
configured | sed -E 's/^rate-limit = .*/rate-limit = fast/' >"$scratch/words.conf"
cases=(
  "--config $scratch/all.conf|0|listening on 127.0.0.1:$port, database $scratch/conf.sqlite3, 2 boards"
  "--config $scratch/all.conf --db $scratch/cli.sqlite3|0|database $scratch/cli.sqlite3, 2 boards"
  "--config $scratch/all.conf --listen 127.0.0.1:$((port + 1))|0|listening on 127.0.0.1:$((port + 1)), database $scratch/conf.sqlite3"
  "--config $scratch/extra.conf|2|no-such-option"
  "--config $scratch/missing.conf|2|$scratch/missing.conf"
  "--config $scratch/all.conf --max-players many|2|--max-players: 'many' is not a whole number"
  "--config $scratch/all.conf --idle-exit soon|2|--idle-exit: 'soon' is not a number"
  "--config $scratch/words.conf|2|--rate-limit: 'fast' is not a number"
  "--version|0|trelvan-services "
)
for c in "${cases[@]}"; do
  IFS='|' read -r args status expect <<<"$c"
  # shellcheck disable=SC2086  # the scratch path has no spaces; args split on purpose
  out="$(cd "$scratch" && timeout 20 "$bin" $args 2>&1)" && got=0 || got=$?
  [ "$got" = "$status" ] || fail "$args: exit status $got, expected $status: $out"
  grep -qF -- "$expect" <<<"$out" || fail "$args: expected \"$expect\" in: $out"
done
[ -f "$scratch/conf.sqlite3" ] || fail "the server did not make the database the config names"
finish
