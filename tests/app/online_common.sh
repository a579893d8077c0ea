# Shared by the online end-to-end tests: a trelvan-services on a free loopback port and
# headless games against it. Source after setting `game` and `server`.
dir="$(mktemp -d)"
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
trap 'stop_server; rm -rf "$dir"' EXIT

# A UDP port nobody holds on 127.0.0.1 now.
port="$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"

# start_default_server LOG [OPTIONS...]: the server on $port with its database in $dir and its
# own defaults, up when its "listening" line is there.
start_default_server() {
  local log="$1"
  shift
  "$server" --listen "127.0.0.1:$port" --db "$dir/services.sqlite3" "$@" 2>>"$log" &
  server_pid=$!
  wait_for "$log" "listening on" || { echo "server did not start:"; cat "$log"; exit 1; }
}

# start_server LOG [OPTIONS...]: the same for simulated games. They run many seconds of game
# time a second of real time, each physics step two messages, so the per-player rate limit is
# raised out of their way.
start_server() {
  local log="$1"
  shift
  start_default_server "$log" --rate-limit 1000000 "$@"
}

# wait_for FILE TEXT: up to 10 s for TEXT to appear in FILE.
wait_for() {
  for _ in $(seq 200); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# play NAME SCRIPT [OPTIONS...]: one headless game with its own data directory, its input
# script, and its scene dumped to $dir/NAME.json; output in $dir/NAME.out. It stops after
# $play_frames frames (400000 unless set).
play() {
  local name="$1" script="$2"
  shift 2
  printf '%s\n' "$script" >"$dir/$name.script"
  "$game" --headless --frames "${play_frames:-400000}" --data-dir "$dir/$name" --services "127.0.0.1:$port" \
    --input-script "$dir/$name.script" --dump-scene "$dir/$name.json" "$@" >"$dir/$name.out" 2>&1
}

# dump FILE EXPR: evaluates a Python expression over the dumped scene, with
#   node(name)        the first node of that name, comp(name, type) one of its components,
#   body(type)        the first child of the node carrying a component of that type,
#   active(name)      whether a node of that name is active, dist(a, b) between two positions.
dump() {
  python3 - "$1" "$2" <<'PY'
import json, math, sys
d = json.load(open(sys.argv[1]))
def walk(n):
    yield n
    for c in n.get("children", []):
        yield from walk(c)
nodes = [n for r in d["nodes"] for n in walk(r)]
def node(name):
    return next(n for n in nodes if n["name"] == name)
def comp(name, t):
    return next(c for c in node(name)["components"] if c["type"] == t)
def body(t):
    return next(n for n in nodes if any(c["type"] == t for c in n["components"]))["children"][0]
def active(name):
    return any(n["name"] == name and n["active"] for n in nodes)
def dist(a, b):
    return math.dist(a, b)
print(eval(sys.argv[2]))
PY
}

# check FILE EXPR WHAT: fails the test with WHAT unless EXPR is True over the dump.
check() {
  local got
  got="$(dump "$1" "$2")" || { echo "$3: cannot evaluate $2"; exit 1; }
  [ "$got" = "True" ] || { echo "$3 ($2 is $got in $(basename "$1"))"; exit 1; }
}
