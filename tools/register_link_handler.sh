#!/usr/bin/env bash
# Makes a program the current user's handler of dorvalink: links: a desktop entry "dorvalink-dev.desktop" in
# $XDG_DATA_HOME/applications, made the default with xdg-mime. ./dev run registers its build with it.
# usage: register_link_handler.sh PROGRAM [NAME=VALUE...]   (the pairs are set in the program's environment)
set -euo pipefail

ENTRY="dorvalink-dev.desktop"

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [NAME=VALUE...]" >&2
  exit 2
fi

# One word of an Exec line as the desktop-entry format reads it: quoted only when it holds a reserved
# character (inside the quotes ", `, $ and \ take a backslash), then with the escapes of a string value
# (a backslash doubled, a newline, tab or carriage return as \n, \t, \r) and % doubled.
exec_word() {
  local word="$1"
  case "$word" in
    "" | *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]*)
      word="${word//\\/\\\\}"
      word="${word//\"/\\\"}"
      word="${word//\`/\\\`}"
      word="${word//\$/\\\$}"
      word="\"$word\""
      ;;
  esac
  word="${word//\\/\\\\}"
  word="${word//$'\n'/\\n}"
  word="${word//$'\t'/\\t}"
  word="${word//$'\r'/\\r}"
  printf '%s' "${word//%/%%}"
}

# xdg-open without a desktop environment splits the Exec line at spaces and reads neither quotes nor
# escapes: a word that needs them does not reach the program as it was written.
exec_line=""
unreadable=()
for word in env "${@:2}" "$1"; do
  written="$(exec_word "$word")"
  [ "$written" = "$word" ] || unreadable+=("$word")
  exec_line+="$written "
done
exec_line+="%u"

applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
cat > "$applications/$ENTRY" <<ENTRY
[Desktop Entry]
Type=Application
Name=dorvalink (development build)
Exec=$exec_line
MimeType=x-scheme-handler/dorvalink;
Terminal=false
NoDisplay=true
ENTRY

if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$applications" 2>/dev/null || true
fi
xdg-mime default "$ENTRY" x-scheme-handler/dorvalink 2>/dev/null ||
  echo "xdg-mime could not make $ENTRY the handler of dorvalink: links" >&2
for word in "${unreadable[@]}"; do
  echo "Warning: '$word' holds a space or another character that the desktop entry must quote or escape;" \
       "xdg-open without a desktop environment reads neither, so dorvalink: links it opens will not reach" \
       "this build. A checkout path without such characters avoids it." >&2
done
