#!/usr/bin/env bash
# The pull and the push of wexo-cli against a local wexo-server, beside curl
# fetching the same answer, and beside an earlier build of wexo-cli when one
# is given. Runs are interleaved; the medians are printed.
#
#   bench/sync/run_sync_bench.sh BUILD_DIR [EARLIER_BUILD_DIR] [RUNS]
#
# BUILD_DIR needs wexo-cli, wexo-server, wexo-bench-fill and
# wexo-bench-serverfill; EARLIER_BUILD_DIR only wexo-cli and wexo-bench-fill.
# Both clients talk to the server of BUILD_DIR. Needs curl and time.
set -euo pipefail
BIN=$(cd "$1/bin" && pwd)
EARLIER=""
if [ -n "${2:-}" ]; then EARLIER=$(cd "$2/bin" && pwd); fi
RUNS=${3:-5}
WORK=$(mktemp -d)
trap 'kill "${SERVER_PID:-0}" 2>/dev/null || true; rm -rf "$WORK"' EXIT

PKI=$WORK/pki; mkdir -p "$PKI"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=bench CA" -keyout "$PKI/ca.key" -out "$PKI/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$PKI/s.key" -out "$PKI/s.csr" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > "$PKI/san"
openssl x509 -req -in "$PKI/s.csr" -CA "$PKI/ca.pem" -CAkey "$PKI/ca.key" -CAcreateserial -days 2 \
  -extfile "$PKI/san" -out "$PKI/s.pem" 2>/dev/null
"$BIN/wexo-server" init --data-dir "$WORK/server" >/dev/null
PW=bench-password
for n in 10000 100000; do
  "$BIN/wexo-bench-serverfill" "$WORK/server/wexo-server.db" "pull$n" "$n"
done
for who in now earlier; do
  "$BIN/wexo-bench-serverfill" "$WORK/server/wexo-server.db" "push$who" 0
done
"$BIN/wexo-server" serve --data-dir "$WORK/server" --cert "$PKI/s.pem" --key "$PKI/s.key" \
  --listen 127.0.0.1:0 --port-file "$WORK/port" --log-level warning 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 1 100); do [ -s "$WORK/port" ] && break; sleep 0.1; done
URL="https://localhost:$(cat "$WORK/port")"

# run NAME CMD... : appends "seconds peakKiB user+sys" of one run to $WORK/NAME.
run() {
  local name=$1; shift
  /usr/bin/time -f "%e %M %U %S" -o "$WORK/t" "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; return 1; }
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$WORK/t" >> "$WORK/$name"
}
median() {  # median of column $2 of file $1
  sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}
cli() {  # cli BIN DIR ARGS...
  local bin=$1 dir=$2; shift 2
  WEXO_DATA_DIR="$dir/data" XDG_CONFIG_HOME="$dir/config" "$bin/wexo-cli" --api-url "$URL" \
    --ca-file "$PKI/ca.pem" "$@"
}
fresh() {  # fresh BIN DIR LOGIN: an empty device logged in
  rm -rf "$2"; mkdir -p "$2"
  cli "$1" "$2" login "$3" --yes --password-stdin <<<"$PW" >/dev/null
}

for n in 10000 100000; do
  for i in $(seq 1 "$RUNS"); do
    run "curl$n" curl -s --fail -o /dev/null --cacert "$PKI/ca.pem" -u "pull$n:$PW" "$URL/v1/sync_many"
    fresh "$BIN" "$WORK/d" "pull$n"
    run "now$n" env WEXO_DATA_DIR="$WORK/d/data" XDG_CONFIG_HOME="$WORK/d/config" "$BIN/wexo-cli" \
      --api-url "$URL" --ca-file "$PKI/ca.pem" sync --password-stdin <<<"$PW"
    if [ -n "$EARLIER" ]; then
      fresh "$EARLIER" "$WORK/e" "pull$n"
      run "earlier$n" env WEXO_DATA_DIR="$WORK/e/data" XDG_CONFIG_HOME="$WORK/e/config" \
        "$EARLIER/wexo-cli" --api-url "$URL" --ca-file "$PKI/ca.pem" sync --password-stdin <<<"$PW"
    fi
  done
done

for i in $(seq 1 "$RUNS"); do
  for who in now earlier; do
    bin=$BIN; [ "$who" = earlier ] && bin=$EARLIER
    [ -z "$bin" ] && continue
    fresh "$bin" "$WORK/p" "push$who"
    "$bin/wexo-bench-fill" "$WORK/p/data" 1000
    run "push$who" env WEXO_DATA_DIR="$WORK/p/data" XDG_CONFIG_HOME="$WORK/p/config" \
      "$bin/wexo-cli" --api-url "$URL" --ca-file "$PKI/ca.pem" sync --password-stdin <<<"$PW"
  done
done

report() {  # report LABEL FILE
  [ -s "$2" ] || return 0
  printf '%-52s %8s s %8s MiB %8s s CPU\n' "$1" "$(median "$2" 1)" \
    "$(awk -v k="$(median "$2" 2)" 'BEGIN { printf "%.0f", k / 1024 }')" "$(median "$2" 3)"
}
echo "medians of $RUNS interleaved runs (wall time, peak RSS, user+system CPU of the process)"
for n in 10000 100000; do
  report "curl of the answer of $n tasks" "$WORK/curl$n"
  report "pull and merge of $n tasks, this build" "$WORK/now$n"
  report "pull and merge of $n tasks, earlier build" "$WORK/earlier$n"
done
report "push of 1,000 marked tasks (and their pull), this build" "$WORK/pushnow"
report "push of 1,000 marked tasks (and their pull), earlier build" "$WORK/pushearlier"
