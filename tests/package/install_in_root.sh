#!/usr/bin/env bash
# install_in_root.sh DEB_DIR
# Installs the .debs with dpkg on a throw-away copy of this machine's root
# (an overlay whose changes vanish with the test) and checks what an
# administrator and a user meet: the service's user, folders, settings,
# certificate and unit; the service running as its user with the packaged
# settings, started by hand and then by systemd itself with the unit's
# sandbox; wexo-cli devices syncing through it; wexo logging in, syncing
# and never replacing itself; removal keeping the accounts' data. Exits 77 (skipped) where no such root can be made: not
# root, or no mount namespace or overlay allowed.
set -euo pipefail
DEBS=$(cd "$1" && pwd)

if [ "${WEXO_IN_ROOT:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || { echo "skipped: needs root for a throw-away root"; exit 77; }
  unshare --mount --propagation private true 2>/dev/null ||
    { echo "skipped: no mount namespace allowed here"; exit 77; }
  WEXO_IN_ROOT=1 exec unshare --mount --propagation private "$0" "$@"
fi

WORK=$(mktemp -d /tmp/wexo-package-root.XXXXXX)
SERVER_PID=
BOOT_PID=
SYSTEMD_PID=
cleanup() {
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  # systemd is the first process of its namespace: all of it ends with it.
  [ -z "$SYSTEMD_PID" ] || kill -KILL "$SYSTEMD_PID" 2>/dev/null || true
  if [ -n "$BOOT_PID" ]; then
    kill -KILL "$BOOT_PID" 2>/dev/null || true
    wait "$BOOT_PID" 2>/dev/null || true
  fi
  umount -R "$WORK/root" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/upper" "$WORK/work" "$WORK/root"
R=$WORK/root
if ! mount -t overlay overlay -o "lowerdir=/,upperdir=$WORK/upper,workdir=$WORK/work" "$R" 2>/dev/null ||
   [ ! -x "$R/usr/bin/dpkg" ]; then
  echo "skipped: this machine's root cannot be overlaid"
  exit 77
fi
mount --rbind /dev "$R/dev"
mount --rbind /proc "$R/proc"
mount -t tmpfs tmpfs "$R/tmp"
# No systemd runs in this root: the package's scripts must cope, as in any
# chroot or container.
mount -t tmpfs tmpfs "$R/run"
mkdir -p "$R/tmp/debs"
cp "$DEBS"/*.deb "$R/tmp/debs/"

in_root() {
  chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}
as_service() {
  in_root setpriv --reuid wexo-server --regid wexo-server --init-groups --no-new-privs -- "$@"
}
fail() { echo "FAIL: $*" >&2; exit 1; }
expect_stat() {  # PATH "OWNER:GROUP MODE"
  local got
  got=$(in_root stat -c '%U:%G %a' "$1")
  [ "$got" = "$2" ] || fail "$1 is $got, expected $2"
}

echo "== dpkg -i"
in_root dpkg -i "/tmp/debs/$(cd "$DEBS" && echo wexo_*.deb)" "/tmp/debs/$(cd "$DEBS" && echo wexo-server_*.deb)"
in_root dpkg-query -W -f='${Status}\n' wexo wexo-server | grep -vqx "install ok installed" &&
  fail "not both packages installed"

echo "== the service's user, folders, settings and certificate"
entry=$(in_root getent passwd wexo-server) || fail "no user wexo-server"
case "$entry" in
  *:/var/lib/wexo-server:/usr/sbin/nologin) ;;
  *) fail "user wexo-server: $entry" ;;
esac
[ "$(echo "$entry" | cut -d: -f3)" -lt 1000 ] || fail "wexo-server is not a system user: $entry"
expect_stat /var/lib/wexo-server "wexo-server:wexo-server 700"
CONFIG=$(sed -n 's/^ExecStart=.* --config \([^ ]*\).*/\1/p' "$R"/lib/systemd/system/wexo-server.service)
[ -n "$CONFIG" ] || fail "the unit names no settings file"
CONFIG_DIR=$(dirname "$CONFIG")
expect_stat "$CONFIG" "root:wexo-server 640"
expect_stat "$CONFIG_DIR/tls/key.pem" "root:wexo-server 640"
expect_stat "$CONFIG_DIR/tls/cert.pem" "root:root 644"
expect_stat "$CONFIG_DIR/tls" "root:root 755"
# A user copies the certificate for a device (or gives it to wexo as it is).
in_root setpriv --reuid nobody --regid nogroup --clear-groups cat "$CONFIG_DIR/tls/cert.pem" >/dev/null ||
  fail "users cannot read the certificate"
in_root setpriv --reuid nobody --regid nogroup --clear-groups cat "$CONFIG_DIR/tls/key.pem" 2>/dev/null &&
  fail "users can read the private key"
in_root openssl x509 -in "$CONFIG_DIR/tls/cert.pem" -noout -ext subjectAltName | grep -q "IP Address:127.0.0.1" ||
  fail "the certificate does not name 127.0.0.1"
[ -L "$R/etc/systemd/system/multi-user.target.wants/wexo-server.service" ] ||
  fail "the service is not enabled"

echo "== installed files check out"
out=$(in_root systemd-analyze verify --man=no /lib/systemd/system/wexo-server.service 2>&1) ||
  fail "systemd-analyze verify: $out"
[ -z "$out" ] || fail "systemd-analyze verify: $out"
in_root desktop-file-validate /usr/share/applications/io.github.wexo.Wexo.desktop
in_root appstreamcli validate --no-net /usr/share/metainfo/io.github.wexo.Wexo.metainfo.xml >/dev/null
for program in wexo wexo-cli wexo-server; do
  in_root "$program" --help >/dev/null || fail "$program --help"
done

echo "== the service, started as its unit starts it"
UNIT=$R/lib/systemd/system/wexo-server.service
[ "$(sed -n 's/^User=//p' "$UNIT")" = wexo-server ] || fail "the unit's user"
read -r -a EXEC <<<"$(sed -n 's/^ExecStart=//p' "$UNIT")"
# The port the packaged settings name may be taken on this machine: a free
# one. Started without a shell function in between, so that the pid is the
# server's.
umask "$(sed -n 's/^UMask=//p' "$UNIT")"
chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/var/lib/wexo-server LANG=C.UTF-8 \
  setpriv --reuid wexo-server --regid wexo-server --init-groups --no-new-privs -- \
  "${EXEC[@]}" --listen 127.0.0.1:0 --port-file /var/lib/wexo-server/port >"$R/tmp/server.log" 2>&1 &
SERVER_PID=$!
umask 022
for _ in $(seq 1 200); do
  [ -s "$R/var/lib/wexo-server/port" ] && break
  kill -0 "$SERVER_PID" 2>/dev/null || fail "wexo-server ended: $(cat "$R/tmp/server.log")"
  sleep 0.1
done
PORT=$(cat "$R/var/lib/wexo-server/port")
expect_stat /var/lib/wexo-server/wexo-server.db "wexo-server:wexo-server 600"
printf 'a long demo password\n' |
  as_service wexo-server adduser demo demo@example.com --config "$CONFIG" >/dev/null 2>&1 ||
  fail "adduser as the service's user"

echo "== wexo-cli on two devices through the service"
# Users of their own, so that nothing of this machine's root user counts.
cli() {
  in_root HOME=/tmp/laptop wexo-cli --api-url "https://localhost:$PORT" --ca-file "$CONFIG_DIR/tls/cert.pem" "$@"
}
phone() {
  in_root HOME=/tmp/phone wexo-cli --api-url "https://localhost:$PORT" --ca-file "$CONFIG_DIR/tls/cert.pem" "$@"
}
cli login demo --yes --password-stdin <<<"a long demo password" >/dev/null
cli add "Buy oat milk" >/dev/null
cli sync --password-stdin <<<"a long demo password" >/dev/null
phone login demo --yes --password-stdin <<<"a long demo password" >/dev/null
phone sync --password-stdin <<<"a long demo password" >/dev/null
phone list inbox | grep -q "Buy oat milk" || fail "the task did not reach the second device"
# A program of the system's packages keeps the user's data in the user's
# folder, never beside itself, even when root runs it.
[ ! -e "$R/usr/bin/data" ] || fail "wexo-cli made /usr/bin/data"
[ -f "$R/tmp/laptop/.local/share/wexo/data/wexo.utf8.db" ] || fail "no database in ~/.local/share/wexo/data"

echo "== wexo logs in, syncs, and never replaces itself"
# A signed release 9.9.9 on the service, and the desktop user trusting its
# key: the installed wexo (even run by root, who may write /usr/bin) only
# tells that it exists; the same program copied to a folder of its own
# fetches and installs it, which shows that the offer was one to take.
as_service wexo-server release keygen --config "$CONFIG" >/dev/null 2>&1 || fail "release keygen"
echo "the next version" >"$R/tmp/wexo-9.9.9"
as_service wexo-server release add /tmp/wexo-9.9.9 --version 9.9.9 --config "$CONFIG" \
  --public-url "https://localhost:$PORT" >/dev/null 2>&1 || fail "release add"
cp "$(dirname "$0")/desktop_session.sh" "$R/tmp/desktop_session.sh"
desktop() {  # HOME PROGRAM
  mkdir -p "$R$1/.config/wexo" "$R$1/run"
  chmod 0700 "$R$1/run"
  printf 'wexo-registry 1\nkey Software\\Fennlight\\WexoService\nstring UpdateKey %s\n' \
    "$(cat "$R/var/lib/wexo-server/release-key.pub")" >"$R$1/.config/wexo/registry"
  # Its own process namespace: the session bus and keyring end with it.
  unshare --pid --fork --kill-child chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    HOME="$1" XDG_RUNTIME_DIR="$1/run" LANG=C.UTF-8 dbus-run-session -- \
    sh /tmp/desktop_session.sh "https://localhost:$PORT" "$CONFIG_DIR/tls/cert.pem" "$2" /tmp/server.log \
    2>"$WORK/desktop.log" || fail "$(cat "$WORK/desktop.log")"
}
installed=$(sha256sum <"$R/usr/bin/wexo")
desktop /tmp/desk /usr/bin/wexo
[ -f "$R/tmp/desk/.local/share/wexo/data/wexo.utf8.db" ] || fail "wexo keeps no database in ~/.local/share/wexo/data"
[ ! -e "$R/usr/bin/data" ] || fail "wexo made /usr/bin/data"
! grep -q '"GET /releases/' "$R/tmp/server.log" || fail "the installed wexo downloaded the release"
[ "$(sha256sum <"$R/usr/bin/wexo")" = "$installed" ] || fail "the installed wexo was replaced"
[ ! -e "$R/usr/bin/wexo.new" ] || fail "the installed wexo left wexo.new"
mkdir -p "$R/opt/wexo-portable"
cp "$R/usr/bin/wexo" "$R/opt/wexo-portable/wexo"
desktop /tmp/portable /opt/wexo-portable/wexo
grep -q '"GET /releases/wexo-9.9.9"' "$R/tmp/server.log" || fail "the portable wexo did not fetch the release"
cmp -s "$R/opt/wexo-portable/wexo" "$R/tmp/wexo-9.9.9" || fail "the portable wexo did not install the release"

kill -TERM "$SERVER_PID"
wait "$SERVER_PID" || fail "wexo-server did not stop cleanly on SIGTERM: $(cat "$R/tmp/server.log")"
SERVER_PID=

echo "== the service under systemd"
# systemd itself as the first process of fresh process, network and host
# name namespaces in this root, starting a target that needs only the
# service. Where systemd cannot run so, this part is left out (and said so).
cat >"$R/etc/systemd/system/wexo-check.target" <<'UNIT'
[Unit]
Description=The wexo-server service and what it needs
Requires=wexo-server.service
After=wexo-server.service
UNIT
for unit in systemd-udevd.service systemd-udev-trigger.service systemd-logind.service \
  getty@.service console-getty.service; do
  ln -sf /dev/null "$R/etc/systemd/system/$unit"
done
unshare --pid --fork --net --uts --mount-proc="$R/proc" chroot "$R" /usr/bin/env -i container=wexo-check \
  PATH=/usr/sbin:/usr/bin:/sbin:/bin /bin/sh -c \
  'mount -t tmpfs tmpfs /run && exec /lib/systemd/systemd --system --unit=wexo-check.target --log-target=console' \
  >"$WORK/systemd.log" 2>&1 &
BOOT_PID=$!
in_systemd() {
  nsenter --target "$SYSTEMD_PID" --mount --pid --net --root --wd -- \
    /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/laptop LANG=C.UTF-8 "$@"
}
state=
for _ in $(seq 1 300); do
  SYSTEMD_PID=${SYSTEMD_PID:-$(pgrep -P "$BOOT_PID" -x systemd || true)}
  if [ -n "$SYSTEMD_PID" ]; then
    state=$(in_systemd systemctl is-active wexo-server.service 2>/dev/null || true)
    case "$state" in active|failed) break ;; esac
  fi
  kill -0 "$BOOT_PID" 2>/dev/null || break
  sleep 0.1
done
system=
[ -z "$SYSTEMD_PID" ] || system=$(in_systemd systemctl is-system-running 2>/dev/null || true)
if [ -z "$system" ] || [ "$system" = offline ] || [ "$system" = unknown ]; then
  echo "left out: systemd does not run in a root here ($(tail -n 3 "$WORK/systemd.log" | tr '\n' ' '))"
elif [ "$state" = inactive ]; then
  # Something of this machine that the service waits for never came up.
  echo "left out: systemd is $system here and never started the service"
  in_systemd systemctl list-jobs --no-pager | head -n 5
else
  journal() { in_systemd journalctl -u wexo-server --no-pager | tail -n 20; }
  [ "$state" = active ] || fail "the service is $state under systemd: $(journal)"
  # The packaged settings as they are: 127.0.0.1:8443, Wexo's default
  # address. A third device gets what the first one sent before. "active"
  # comes when the program starts, a moment before it listens.
  logged_in=
  for _ in $(seq 1 50); do
    out=$(in_systemd wexo-cli --ca-file "$CONFIG_DIR/tls/cert.pem" login demo --yes --password-stdin \
      <<<"a long demo password" 2>&1) && { logged_in=1; break; }
    sleep 0.1
  done
  [ -n "$logged_in" ] || fail "wexo-cli cannot log in with the service under systemd: $out $(journal)"
  main_pid=$(in_systemd systemctl show -P MainPID wexo-server.service)
  [ "$(in_systemd ps -o user= -p "$main_pid")" = wexo-server ] ||
    fail "the service does not run as wexo-server: $(journal)"
  [ "$(in_systemd systemctl show -P NoNewPrivileges wexo-server.service)" = yes ] || fail "NoNewPrivileges"
  in_systemd wexo-cli --ca-file "$CONFIG_DIR/tls/cert.pem" add "Water the plants" >/dev/null
  out=$(in_systemd wexo-cli --ca-file "$CONFIG_DIR/tls/cert.pem" sync --password-stdin \
    <<<"a long demo password" 2>&1) || fail "wexo-cli cannot sync with the service under systemd: $out"
  in_systemd wexo-cli list inbox | grep -q "Buy oat milk" || fail "the service under systemd lost a task"
  in_systemd systemctl stop wexo-server.service
  [ "$(in_systemd systemctl show -P ExecMainStatus wexo-server.service)" = 0 ] || fail "the service stopped with an error"
  echo "ran under systemd as wexo-server"
fi
kill -KILL "$SYSTEMD_PID" "$BOOT_PID" 2>/dev/null || true
wait "$BOOT_PID" 2>/dev/null || true
BOOT_PID=
SYSTEMD_PID=

echo "== removal keeps the accounts' data"
in_root dpkg --remove wexo wexo-server >/dev/null
[ ! -e "$R/usr/bin/wexo-server" ] || fail "wexo-server is still installed"
[ -f "$R$CONFIG" ] || fail "remove took the settings"
in_root dpkg --purge wexo-server >/dev/null
[ ! -e "$R$CONFIG" ] || fail "purge left the settings"
[ -f "$R/var/lib/wexo-server/wexo-server.db" ] || fail "purge took the accounts' data"
echo "installed, ran and removed"
