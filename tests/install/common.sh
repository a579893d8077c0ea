# Shared by the install tests: a scratch folder removed at exit, and failure reports.
set -euo pipefail
scratch="$(mktemp -d "${TMPDIR:-/tmp}/trelvan-install-test.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
# install_into CMAKE BUILD_DIR PREFIX: installs the build into PREFIX, printing cmake's lines.
install_into() {
  "$1" --install "$2" --prefix "$3"
}
