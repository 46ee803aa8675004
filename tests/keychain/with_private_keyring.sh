#!/bin/sh
# Runs a program inside a private session bus with an unlocked gnome-keyring of its own, in a
# temporary home, so the test never touches the user's keyring.
set -eu
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
dbus-run-session -- sh -c '
  printf "%s" "keyring-for-tests" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' sh "$@"
