#!/usr/bin/env bash
# wexo-cli, the store's load and sync at scale, each beside a peer doing the
# same work: Taskwarrior on the same task lists, a program with nothing but
# SQLite, the sqlite3 shell reading the same tables, curl fetching the same
# sync answer and posting the same tasks. Needs a build (BUILD_DIR/bin) and
# the packages taskwarrior, sqlite3, curl and time (scripts/install-deps
# lists them). Figures are medians of interleaved runs (interleave.py).
#
#   bench/cli/run_bench.sh [BUILD_DIR] [RUNS]
#
# With BEFORE_BIN=OTHER_BUILD/bin, wexo-cli and store_bench of that build run
# in the same rounds (an earlier version, for figures before and after).
set -euo pipefail
BIN=$(cd "${1:-build}/bin" && pwd)
RUNS=${2:-10}
BEFORE=${BEFORE_BIN:-}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'kill "${SERVER_PID:-0}" 2>/dev/null || true; rm -rf "$WORK"' EXIT
interleave() { python3 "$HERE/interleave.py" "$@"; }
median() { python3 -c 'import statistics,sys; print(f"{statistics.median(float(x) for x in sys.argv[1:]):.2f}")' "$@"; }

echo "## Start"
before=()
[ -n "$BEFORE" ] && before=("before: wexo-cli --help=$BEFORE/wexo-cli --help")
interleave "$RUNS" "wexo-cli --help=$BIN/wexo-cli --help" \
  "sqlite only=$BIN/wexo-bench-sqlite-floor" "${before[@]}"

echo
echo "## wexo-cli beside Taskwarrior ($(task --version))"
for n in 1000 10000 100000; do
  D=$WORK/local$n; mkdir -p "$D/tw"
  "$BIN/wexo-bench-fill" "$D/data" "$n" --taskwarrior "$D/tw.json"
  printf 'data.location=%s\nconfirmation=off\nverbose=nothing\ngc=on\nhooks=off\n' "$D/tw" > "$D/taskrc"
  TASKRC="$D/taskrc" task import "$D/tw.json" >/dev/null 2>&1
  export TASKRC="$D/taskrc" WEXO_DATA_DIR="$D/data" XDG_CONFIG_HOME="$D/config"
  runs=$RUNS; [ "$n" -ge 100000 ] && runs=$(( RUNS < 5 ? RUNS : 5 ))
  before_add=(); before_list=()
  if [ -n "$BEFORE" ]; then
    before_add=("before: wexo-cli add=$BEFORE/wexo-cli add benchmark-task --box next")
    before_list=("before: wexo-cli list=$BEFORE/wexo-cli list next")
  fi
  echo "$n tasks, add:"
  interleave "$runs" "wexo-cli add=$BIN/wexo-cli add benchmark-task --box next" \
    "task add=task add benchmark-task" "sqlite only=$BIN/wexo-bench-sqlite-floor $D/data" \
    "${before_add[@]}"
  echo "$n tasks, list:"
  interleave "$runs" "wexo-cli list=$BIN/wexo-cli list next" "task list=task rc.gc=off list" \
    "sqlite3 select *=sqlite3 $D/data/wexo.utf8.db 'select * from task; select * from task_tag;'" \
    "${before_list[@]}"
  unset TASKRC WEXO_DATA_DIR XDG_CONFIG_HOME
done

echo
echo "## Load of 100,000 tasks (bench/store)"
FIXTURE=$("$BIN/store_bench" --build-fixture)
for _ in 1 2 3; do "$BIN/store_bench" --peak-load "$FIXTURE"; done
before=()
if [ -n "$BEFORE" ]; then
  for _ in 1 2 3; do "$BEFORE/store_bench" --peak-load "$FIXTURE"; done
  before=("before: store_bench=$BEFORE/store_bench --peak-load $FIXTURE")
fi
interleave 5 "store_bench --peak-load=$BIN/store_bench --peak-load $FIXTURE" \
  "sqlite3 select *=sqlite3 $FIXTURE/wexo.utf8.db 'select * from task; select * from task_tag; select * from reminder; select * from assign_item;'" \
  "${before[@]}"

echo
echo "## Sync against a local wexo-server (SQLite)"
PKI=$WORK/pki; mkdir -p "$PKI"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=bench CA" -keyout "$PKI/ca.key" -out "$PKI/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$PKI/s.key" -out "$PKI/s.csr" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > "$PKI/san"
openssl x509 -req -in "$PKI/s.csr" -CA "$PKI/ca.pem" -CAkey "$PKI/ca.key" -CAcreateserial -days 2 \
  -extfile "$PKI/san" -out "$PKI/s.pem" 2>/dev/null
"$BIN/wexo-server" init --data-dir "$WORK/server" >/dev/null 2>&1
PW=bench-password-1
for user in push1 push2 push3 curl u10000 u100000; do
  echo "$PW" | "$BIN/wexo-server" adduser "$user" "$user@example.com" --data-dir "$WORK/server" \
    >/dev/null 2>&1
done
"$BIN/wexo-server" serve --data-dir "$WORK/server" --cert "$PKI/s.pem" --key "$PKI/s.key" \
  --listen 127.0.0.1:0 --port-file "$WORK/port" 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 1 100); do [ -s "$WORK/port" ] && break; sleep 0.1; done
URL="https://localhost:$(cat "$WORK/port")"

cli() {  # cli DEVICE ARGS...
  local device=$1; shift
  WEXO_DATA_DIR="$WORK/$device/data" XDG_CONFIG_HOME="$WORK/$device/config" \
    "$BIN/wexo-cli" --api-url "$URL" --ca-file "$PKI/ca.pem" "$@"
}
timed() {  # timed DEVICE ARGS... -> "wall cpu rss_kib"
  local device=$1; shift
  /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" env WEXO_DATA_DIR="$WORK/$device/data" \
    XDG_CONFIG_HOME="$WORK/$device/config" "$BIN/wexo-cli" --api-url "$URL" \
    --ca-file "$PKI/ca.pem" "$@" <<<"$PW" >/dev/null
  awk '{printf "%s %.2f %d\n", $1, $2 + $3, $4}' "$WORK/time"
}
# A curl config that posts one body a line as USER, each transfer with the
# options it needs (curl starts every transfer after "next" afresh).
post_config() {  # post_config USER BODIES > FILE
  python3 - "$URL/v1/tasks" "$PKI/ca.pem" "$1:$PW" "$2" <<'PY'
import json, sys
url, ca, user, path = sys.argv[1:5]
lines = [l.rstrip("\n") for l in open(path) if l.strip()]
for i, body in enumerate(lines):
    print(f'url = "{url}"')
    print(f'cacert = "{ca}"')
    print(f'user = "{user}"')
    print("fail")
    print('header = "Content-Type: application/json"')
    print("data-binary = " + json.dumps(body))
    print("output = /dev/null")
    if i + 1 < len(lines):
        print("next")
PY
}

echo "push of 1,000 marked tasks (and the pull of them back), beside curl posting the same bodies:"
walls=(); cpus=(); curls=()
for r in 1 2 3; do
  cli "push$r" login "push$r" --yes --password-stdin <<<"$PW" >/dev/null
  "$BIN/wexo-bench-fill" "$WORK/push$r/data" 1000 --bodies "$WORK/bodies$r"
  read -r wall cpu rss < <(timed "push$r" sync --password-stdin)
  walls+=("$wall"); cpus+=("$cpu")
  post_config curl "$WORK/bodies$r" > "$WORK/posts.cfg"
  /usr/bin/time -f %e -o "$WORK/time" curl -sS -K "$WORK/posts.cfg"
  curls+=("$(cat "$WORK/time")")
  echo "  run $r: wexo-cli sync $wall s wall, $cpu s CPU, $((rss / 1024)) MiB; curl ${curls[-1]} s"
done
echo "  median: wexo-cli $(median "${walls[@]}") s wall ($(median "${cpus[@]}") s CPU), curl $(median "${curls[@]}") s"

for n in 10000 100000; do
  # The account's tasks, posted four at a time.
  "$BIN/wexo-bench-fill" "$WORK/fill$n/data" "$n" --bodies "$WORK/fill$n.bodies"
  post_config "u$n" "$WORK/fill$n.bodies" > "$WORK/posts.cfg"
  curl -sS --no-progress-meter --parallel --parallel-max 4 -K "$WORK/posts.cfg"
  echo "pull and merge of $n tasks into an empty store, beside curl fetching the same answer:"
  walls=(); rsss=(); curls=()
  for r in 1 2 3; do
    cli "pull$n-$r" login "u$n" --yes --password-stdin <<<"$PW" >/dev/null
    read -r wall cpu rss < <(timed "pull$n-$r" sync --password-stdin)
    walls+=("$wall"); rsss+=("$rss")
    /usr/bin/time -f %e -o "$WORK/time" \
      curl -sS --fail --cacert "$PKI/ca.pem" -u "u$n:$PW" -o "$WORK/answer" "$URL/v1/sync_many"
    curls+=("$(cat "$WORK/time")")
    echo "  run $r: wexo-cli sync $wall s wall, $cpu s CPU, $((rss / 1024)) MiB peak;" \
      "curl ${curls[-1]} s for $(( $(stat -c %s "$WORK/answer") / 1000 )) kB"
  done
  echo "  median: wexo-cli $(median "${walls[@]}") s, peak $(( $(median "${rsss[@]}" | cut -d. -f1) / 1024 )) MiB; curl $(median "${curls[@]}") s"
done
