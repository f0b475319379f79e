#!/bin/sh
# Runs the secret service tests in private D-Bus sessions, never against the
# user's own keyring: with an unlocked gnome-keyring, with one whose keyring
# the tests lock, and with a bus that has no secret service at all.
# usage: with_keyring.sh TEST-PROGRAM BUS-CONFIG-WITHOUT-SERVICES
set -u
prog=$1
bare_conf=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/wexo-keyring-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
# With a display, a locked keyring would open an unlock window and wait.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export HOME="$work/home"
mkdir -p "$HOME"

# Starts an unlocked keyring in a fresh D-Bus session, runs the program,
# then stops the keyring daemon it started.
with_keyring() {
    name=$1
    shift
    XDG_DATA_HOME="$work/$name/data" XDG_RUNTIME_DIR="$work/$name/run" \
    XDG_CONFIG_HOME="$work/$name/config"
    export XDG_DATA_HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME
    mkdir -p "$XDG_DATA_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
    dbus-run-session -- sh -c '
        printf %s wexo-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
        "$@"
        rc=$?
        pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
              org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
              awk "/uint32/ { print \$2 }")
        [ -n "$pid" ] && kill "$pid"
        exit $rc' sh "$@"
}

# Shows the run's output; fails unless the run passed and ran some tests.
check() {
    rc=$1
    cat "$work/out"
    [ "$rc" -eq 0 ] && grep -q '^\[  PASSED  \] [1-9]' "$work/out" || status=1
}

status=0
with_keyring unlocked "$prog" --gtest_filter='Libsecret/*:KeyringAccount.*' >"$work/out" 2>&1
check $?
with_keyring locked "$prog" --gtest_filter='LockedKeyring.*' >"$work/out" 2>&1
check $?
mkdir -m 700 "$work/bare"
XDG_RUNTIME_DIR="$work/bare" dbus-run-session --config-file="$bare_conf" -- \
    "$prog" --gtest_filter='NoSecretService.*' >"$work/out" 2>&1
check $?
exit $status
