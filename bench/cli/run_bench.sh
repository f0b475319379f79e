#!/usr/bin/env bash
# Sync and wexo-cli at scale, against a local wexo-server, and wexo-cli beside
# Taskwarrior on the same task lists. Needs a build (build/bin) and the
# packages taskwarrior, time and hyperfine (scripts/install-deps lists them).
#
#   bench/cli/run_bench.sh [BUILD_DIR]
set -euo pipefail
BIN=$(cd "${1:-build}/bin" && pwd)
WORK=$(mktemp -d)
trap 'kill "${SERVER_PID:-0}" 2>/dev/null || true; rm -rf "$WORK"' EXIT

# A server with its own CA and one account per scale.
PKI=$WORK/pki; mkdir -p "$PKI"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=bench CA" -keyout "$PKI/ca.key" -out "$PKI/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$PKI/s.key" -out "$PKI/s.csr" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > "$PKI/san"
openssl x509 -req -in "$PKI/s.csr" -CA "$PKI/ca.pem" -CAkey "$PKI/ca.key" -CAcreateserial -days 2 \
  -extfile "$PKI/san" -out "$PKI/s.pem" 2>/dev/null
"$BIN/wexo-server" init --data-dir "$WORK/server" >/dev/null
PW=bench-password-1
for n in 1000 10000 100000; do
  echo "$PW" | "$BIN/wexo-server" adduser "u$n" "u$n@example.com" --data-dir "$WORK/server" >/dev/null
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
seconds() { /usr/bin/time -f "%e s, peak RSS %M KiB" "$@" 2>&1 >/dev/null | tail -1; }

echo "## Sync"
for n in 1000 10000 100000; do
  cli "push$n" login "u$n" --yes --password-stdin <<<"$PW" >/dev/null
  "$BIN/wexo-bench-fill" "$WORK/push$n/data" "$n"
  echo "push of $n marked tasks (and the pull of them back): $(seconds env WEXO_DATA_DIR="$WORK/push$n/data" \
    XDG_CONFIG_HOME="$WORK/push$n/config" "$BIN/wexo-cli" --api-url "$URL" --ca-file "$PKI/ca.pem" \
    sync --password-stdin <<<"$PW")"
  cli "pull$n" login "u$n" --yes --password-stdin <<<"$PW" >/dev/null
  echo "pull and merge of $n tasks into an empty store: $(seconds env WEXO_DATA_DIR="$WORK/pull$n/data" \
    XDG_CONFIG_HOME="$WORK/pull$n/config" "$BIN/wexo-cli" --api-url "$URL" --ca-file "$PKI/ca.pem" \
    sync --password-stdin <<<"$PW")"
done

echo
echo "## wexo-cli beside Taskwarrior ($(task --version))"
for n in 1000 10000 100000; do
  D=$WORK/local$n; mkdir -p "$D/tw"
  "$BIN/wexo-bench-fill" "$D/data" "$n" --taskwarrior "$D/tw.json"
  printf 'data.location=%s\nconfirmation=off\nverbose=nothing\ngc=on\nhooks=off\n' "$D/tw" > "$D/taskrc"
  TASKRC="$D/taskrc" task import "$D/tw.json" >/dev/null 2>&1
  export TASKRC="$D/taskrc" WEXO_DATA_DIR="$D/data" XDG_CONFIG_HOME="$D/config"
  hyperfine -N --warmup 2 --runs 10 --export-json "$D/add.json" \
    "$BIN/wexo-cli add benchmark-task --box next" "task add benchmark-task" >/dev/null
  hyperfine -N --warmup 2 --runs 10 --export-json "$D/list.json" \
    "$BIN/wexo-cli list next" "task rc.gc=off list" >/dev/null
  python3 - "$n" "$D/add.json" "$D/list.json" <<'PY'
import json, sys
n = sys.argv[1]
for name, path in (("add", sys.argv[2]), ("list", sys.argv[3])):
    r = json.load(open(path))["results"]
    wexo, tw = r[0]["mean"] * 1000, r[1]["mean"] * 1000
    print(f"{n:>6} tasks, {name:4}: wexo-cli {wexo:8.1f} ms, task {tw:8.1f} ms, ratio wexo/task {wexo / tw:5.2f}")
PY
  unset TASKRC WEXO_DATA_DIR XDG_CONFIG_HOME
done
