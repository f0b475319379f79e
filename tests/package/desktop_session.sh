#!/bin/sh
# desktop_session.sh URL CA_FILE PROGRAM SERVER_LOG
# Runs inside the throw-away root, on a session bus of its own: logs the
# account "demo" in with auto-login (the password in a keyring made here),
# starts PROGRAM (wexo, drawn off screen) and ends it once the service saw
# its update check and then a pull, that is, once its session ran.
set -eu
URL=$1 CA=$2 PROGRAM=$3 LOG=$4
printf %s keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null
printf %s "a long demo password" |
  wexo-cli --api-url "$URL" --ca-file "$CA" login demo --yes --auto-login --password-stdin >/dev/null
checks=$(grep -c '"GET /agent/windows/update"' "$LOG" || true)
QT_QPA_PLATFORM=offscreen "$PROGRAM" --api-url "$URL" --ca-file "$CA" >"$HOME/wexo.log" 2>&1 &
pid=$!
i=0
until awk -v n="$checks" '/"GET \/agent\/windows\/update"/ { c++ } c > n && /"GET \/v1\/sync_many".*account=demo/ { seen = 1 }
                         END { exit !seen }' "$LOG"; do
  i=$((i + 1))
  if [ "$i" -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "wexo did not check for an update and sync: $(cat "$HOME/wexo.log")" >&2
    exit 1
  fi
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid" || true
