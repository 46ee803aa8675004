#!/usr/bin/env bash
# The dev link handler's registration, end to end: a link opened with xdg-open outside any desktop
# environment reaches the registered program exactly as it was given, with the settings of the entry; a
# program path that needs quoting in the entry is written quoted and warned about.
# usage: register_link_handler_test.sh PATH/TO/register_link_handler.sh
set -euo pipefail

REGISTER="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs a command as in a session without a desktop environment, with a home of its own.
in_plain_session() { # home, command...
  local home="$1"; shift
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/data" DISPLAY=:0 "$@"
}

# A stand-in for the app: writes its arguments, one a line, and its backend setting next to itself.
make_fake_handler() { # path
  mkdir -p "$(dirname "$1")"
  cat > "$1" <<'HANDLER'
#!/bin/sh
printf '%s\n' "$@" > "$(dirname "$0")/arguments"
printf '%s\n' "$DORVALINK_BACKEND_URL" > "$(dirname "$0")/backend"
HANDLER
  chmod +x "$1"
}

exec_line_of() { # home
  sed -n 's/^Exec=//p' "$1/data/applications/dorvalink-dev.desktop"
}

# A link opened with xdg-open reaches the handler, as one argument, with the entry's environment.
link_reaches_the_handler() {
  local home="$WORK/plain" handler="$WORK/plain/build/dorvalink"
  local link='dorvalink://login-callback?code=abc&type=magiclink'
  make_fake_handler "$handler"
  in_plain_session "$home" "$REGISTER" "$handler" DORVALINK_BACKEND_URL=http://127.0.0.1:5 \
    > "$WORK/plain.out" 2>&1 || fail "registering a plain path: $(cat "$WORK/plain.out")"
  grep -q "Warning" "$WORK/plain.out" && fail "a plain path was warned about: $(cat "$WORK/plain.out")"
  in_plain_session "$home" xdg-open "$link" > "$WORK/open.out" 2>&1 ||
    fail "xdg-open failed: $(cat "$WORK/open.out") (Exec=$(exec_line_of "$home"))"
  [ "$(cat "$(dirname "$handler")/arguments" 2>/dev/null)" = "$link" ] ||
    fail "the handler got '$(cat "$(dirname "$handler")/arguments" 2>/dev/null)' instead of '$link'"
  [ "$(cat "$(dirname "$handler")/backend" 2>/dev/null)" = "http://127.0.0.1:5" ] ||
    fail "the handler did not get the entry's backend setting"
}

# Program paths the entry must quote or escape: the Exec line the format wants, and a warning.
paths_that_need_quoting() {
  local cases=(
    '/opt/dev checkout/dorvalink|"/opt/dev checkout/dorvalink"'
    '/opt/co$t/dorvalink|"/opt/co\\$t/dorvalink"'
    '/opt/say "hi"/dorvalink|"/opt/say \\"hi\\"/dorvalink"'
    '/opt/back\slash/dorvalink|"/opt/back\\\\slash/dorvalink"'
    "/opt/it's/dorvalink|\"/opt/it's/dorvalink\""
    '/opt/100%/dorvalink|/opt/100%%/dorvalink'
  )
  local entry program expected home out index=0
  for entry in "${cases[@]}"; do
    program="${entry%%|*}" expected="${entry#*|}" home="$WORK/quoted-$index" out="$WORK/quoted-$index.out"
    index=$((index + 1))
    in_plain_session "$home" "$REGISTER" "$program" > "$out" 2>&1 || fail "registering '$program': $(cat "$out")"
    [ "$(exec_line_of "$home")" = "env $expected %u" ] ||
      fail "'$program' gave Exec=$(exec_line_of "$home"), expected Exec=env $expected %u"
    grep -qF "Warning: '$program'" "$out" || fail "no warning for '$program': $(cat "$out")"
  done
}

link_reaches_the_handler
paths_that_need_quoting
[ "$failures" -eq 0 ] || exit 1
echo "all link handler checks passed"
