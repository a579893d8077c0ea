#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the store tests: initdb into a temporary folder, listening
# on a Unix socket in that folder only (no TCP port), started and stopped by CTest around the
# tests that use it (fixture "postgresql"); stopped also when a test failed.
#   postgresql.sh start STATE_DIR   writes STATE_DIR/conninfo (a libpq connection string)
#   postgresql.sh stop STATE_DIR    stops the cluster and removes its folder
# PostgreSQL refuses to run as root, so as root (CI) the cluster belongs to "nobody".
# Without PostgreSQL's server programs the start writes no conninfo and the PostgreSQL tests
# skip, unless TRELVAN_REQUIRE_POSTGRESQL=1 (CI sets it), which makes that a failure.
set -euo pipefail
action="$1"
state="$2"
mkdir -p "$state"

bindir="${TRELVAN_PG_BINDIR:-}"
if [ -z "$bindir" ]; then
  if command -v pg_config >/dev/null && [ -x "$(pg_config --bindir)/initdb" ]; then
    bindir="$(pg_config --bindir)"
  else
    bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)"
  fi
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- "$@"
  else
    "$@"
  fi
}

case "$action" in
start)
  rm -f "$state/conninfo"
  if [ -n "$(cat "$state/cluster" 2>/dev/null || true)" ]; then "$0" stop "$state"; fi
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "postgresql.sh: no PostgreSQL server programs (initdb) found; the PostgreSQL store tests skip"
    [ "${TRELVAN_REQUIRE_POSTGRESQL:-0}" = 1 ] && { echo "postgresql.sh: TRELVAN_REQUIRE_POSTGRESQL=1: failing"; exit 1; }
    exit 0
  fi
  # A short path: a Unix socket's path must stay under 108 bytes.
  dir="$(mktemp -d /tmp/trelvan-pg.XXXXXX)"
  echo "$dir" > "$state/cluster"
  chmod 0755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir"
  as_owner "$bindir/initdb" -D "$dir/data" -U trelvan -A trust -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log"; exit 1; }
  # fsync off: the tests check what the store does, not the disk; the cluster is thrown away.
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -k $dir -c fsync=off -c max_connections=200" start >/dev/null ||
    { cat "$dir/server.log"; exit 1; }
  echo "host=$dir user=trelvan dbname=postgres" > "$state/conninfo"
  echo "postgresql.sh: cluster running in $dir"
  ;;
stop)
  dir="$(cat "$state/cluster" 2>/dev/null || true)"
  rm -f "$state/conninfo" "$state/cluster"
  if [ -n "$dir" ] && [ -d "$dir" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  ;;
*)
  echo "usage: postgresql.sh start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
