#!/usr/bin/env bash
# The golden runs of tests/runs/ replay to the ride lines recorded in them (bit for bit). On a
# failure: tests/runs/README.md, and the message below.
set -euo pipefail
game="$1"
runs="$(cd "$(dirname "$0")/../runs" && pwd)"
failed=0
for f in "$runs"/*.trvr; do
  set +e
  "$game" --headless --replay "$f" >/dev/null 2>"$f.err.$$"
  status=$?
  set -e
  if [ $status -ne 0 ]; then
    failed=1
    echo "golden run $(basename "$f"): status $status"
    sed 's/^/  /' "$f.err.$$"
  fi
  rm -f "$f.err.$$"
done
if [ $failed -ne 0 ]; then
  cat <<'HELP'
The simulation no longer rides the golden runs as they were recorded. If your change is meant
to change how runs come out (physics, riding, the level builder or table, the fixed step):
bump kSimulationVersion in runfile/run_file.h, build, run scripts/record-golden-runs and commit
the new version with the new tests/runs/*.trvr. If it is not meant to, the simulation now
depends on something it must not (see tests/runs/README.md).
HELP
  exit 1
fi
echo "golden runs: $(ls "$runs"/*.trvr | wc -l) replayed as recorded"
