#!/usr/bin/env bash
# The installed server still does its work (a game signs in and reports a score to it) under
# the restrictions of its unit, as far as this machine imposes them without systemd: as an
# unprivileged user with no capabilities and no new privileges (setpriv), with the unit's
# umask, and, as root where a private mount namespace can be made (not in a chroot, whose root
# is no mount point), in one where the root file system is read-only but for its state
# directory (unshare). The sandbox is checked to hold: writing beside the state directory fails
# in it.
#   hardened_server_test.sh CMAKE BUILD_DIR GAME
source "$(dirname "$0")/common.sh"
cmake="$1" build="$2" game="$3"
p="$scratch/prefix"
install_into "$cmake" "$build" "$p" >/dev/null
bin="$p/bin/trelvan-services"
unit="$p/lib/systemd/system/trelvan-services.service"
setting() { sed -nE "s/^$1=(.*)/\\1/p" "$unit" | tail -n 1; }

# What the unit asks for, and so what is imposed here.
[ "$(setting NoNewPrivileges)" = yes ] || fail "the unit lets the server gain privileges"
grep -qx 'CapabilityBoundingSet=' "$unit" || fail "the unit leaves the server capabilities"
[ "$(setting ProtectSystem)" = strict ] || fail "the unit does not make the system read-only"
umask_value="$(setting UMask)"
[ -n "$umask_value" ] || fail "the unit sets no UMask"

# The state directory, as the package makes it: the user's own, mode 0750.
state="$scratch/state"
mkdir -p "$state"
chmod 755 "$scratch"
jail=(setpriv --no-new-privs)
namespace=0
if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then namespace=1; fi
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$state"
  jail+=(--reuid=65534 --regid=65534 --clear-groups --bounding-set=-all --inh-caps=-all --ambient-caps=-all)
fi
chmod 750 "$state"
port="$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
printf 'listen = 127.0.0.1:%s\ndb = %s/services.sqlite3\nrate-limit = 1000000\n' "$port" "$state" >"$scratch/services.conf"

# sandboxed COMMAND...: execs COMMAND as the unit would run it (so call it in a subshell).
# Without a mount namespace only setpriv's restrictions apply.
sandboxed() {
  if [ "$namespace" = 1 ]; then
    exec unshare --mount --propagation private -- sh -c '
      state="$1"; shift
      mount --bind "$state" "$state" && mount -o remount,bind,ro / && exec "$@"' sh "$state" \
      "${jail[@]}" sh -c "umask $umask_value; cd '$state' && exec \"\$@\"" sh "$@"
  else
    exec "${jail[@]}" sh -c "umask $umask_value; cd '$state' && exec \"\$@\"" sh "$@"
  fi
}

# The sandbox holds: the state directory is writable in it, and a neighbour the user owns is
# not (the read-only system, not the permissions, stops it).
(sandboxed sh -c 'touch "$1/probe"' sh "$state") || fail "the state directory is not writable in the sandbox"
if [ "$namespace" = 1 ]; then
  mkdir "$scratch/elsewhere"
  chown 65534:65534 "$scratch/elsewhere"
  if (sandboxed sh -c 'touch "$1/outside"' sh "$scratch/elsewhere") 2>/dev/null; then fail "the sandbox lets the server write outside its state directory"; fi
fi
if [ "$(id -u)" -eq 0 ]; then
  [ "$(stat -c %u "$state/probe")" = 65534 ] || fail "the sandbox does not run as the unprivileged user"
fi
rm -f "$state/probe"

sandboxed "$bin" --config "$scratch/services.conf" 2>"$scratch/server.log" &
server=$!
for _ in $(seq 200); do
  grep -q "listening on" "$scratch/server.log" && break
  sleep 0.05
done
grep -q "listening on" "$scratch/server.log" || fail "the sandboxed server did not start: $(cat "$scratch/server.log")"
# The running server, as the kernel sees it (the subshell exec'd down to it, so $server is it).
[ "$(readlink "/proc/$server/exe")" = "$bin" ] || fail "pid $server is $(readlink "/proc/$server/exe"), not the server"
grep -qx $'NoNewPrivs:\t1' "/proc/$server/status" || fail "the server may gain privileges"
grep -qx $'CapEff:\t0000000000000000' "/proc/$server/status" || fail "the server has capabilities"
if [ "$(id -u)" -eq 0 ]; then
  grep -qx $'CapBnd:\t0000000000000000' "/proc/$server/status" || fail "the server's bounding set is not empty"
fi

out="$(timeout 120 "$game" --headless --scene 1 --autopilot --services "127.0.0.1:$port" --data-dir "$scratch/player" 2>&1)" ||
  fail "the game exited with $?: $out"
grep -q '^ride: .*finished=yes' <<<"$out" || fail "the ride did not finish: $out"
for _ in $(seq 200); do
  grep -q 'score .* on ' "$scratch/server.log" && break
  sleep 0.05
done
kill -TERM "$server"
status=0
wait "$server" || status=$?
cat "$scratch/server.log"
[ "$status" -eq 0 ] || fail "the sandboxed server exited with $status"
grep -q 'register player' "$scratch/server.log" || fail "no sign-in reached the sandboxed server"
grep -q 'score .* on ' "$scratch/server.log" || fail "no score reached the sandboxed server"
[ -f "$state/services.sqlite3" ] || fail "the database is not in the state directory"
# The unit's umask: the database is closed to everyone else.
[ "$(($(stat -c '0%a' "$state/services.sqlite3") & 077))" -eq 0 ] ||
  fail "the database is open to others: mode $(stat -c %a "$state/services.sqlite3")"
[ "$namespace" = 1 ] || echo "(no mount namespace here: the read-only system was not imposed)"
finish
