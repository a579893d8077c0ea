# Shared by scripts/play and scripts/test: install what is missing, configure, build.
set -euo pipefail
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The packages of scripts/packages.txt that are not installed, one per line.
missing_packages() {
  local p
  while read -r p; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done < <(grep -vE '^\s*(#|$)' "$TOP/scripts/packages.txt")
}

# Installs the missing packages with apt-get, as root or through sudo, one line per step; apt's
# own output goes to a log that is shown only when a step fails.
install_missing() {
  local missing
  mapfile -t missing < <(missing_packages)
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "These Debian packages are missing: ${missing[*]}" >&2
      echo "Installing them needs root, and there is no sudo here. As root, run:" >&2
      echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
      echo "or install sudo and add yourself to the sudo group (adduser $(id -un) sudo), then run this again." >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  local log
  log="$(mktemp "${TMPDIR:-/tmp}/trelvan-apt.XXXXXX")"
  step() {  # step TITLE COMMAND...: one line, and the log when the command fails
    echo "$1" >&2
    shift
    if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "$@" >"$log" 2>&1; then
      cat "$log" >&2
      echo "failed: $*" >&2
      rm -f "$log"
      exit 1
    fi
  }
  step "Updating the package lists" apt-get update -q
  step "Installing ${#missing[@]} packages: ${missing[*]}" \
    apt-get install -y -q --no-install-recommends -o Dpkg::Use-Pty=0 "${missing[@]}"
  rm -f "$log"
}

# configure_and_build DIR TARGETS [cmake args...]: configures DIR once, then builds TARGETS
# (a space-separated list; "all" builds everything).
configure_and_build() {
  local dir="$1" targets="$2"
  shift 2
  local jobs
  jobs="$(nproc 2>/dev/null || echo 2)"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$TOP" -B "$dir" -G Ninja "$@"
  fi
  # shellcheck disable=SC2086  # the targets split on purpose
  cmake --build "$dir" -j "$jobs" --target $targets
}
