#!/usr/bin/env bash
# The yardstick for the local auth server: the official JavaScript client of the Auth API,
# @supabase/auth-js at a pinned version, signs up, signs in, refreshes (a reused refresh token must be
# refused) and signs out against it. The client is installed with npm outside the repository
# (AUTH_JS_WORK, default /tmp/dorvalink-auth-js); Debian 12's nodejs runs it. Not part of ./dev test.
# Usage: tools/auth_server/auth_js_yardstick.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
AUTH_JS_VERSION="2.71.1"
WORK="${AUTH_JS_WORK:-/tmp/dorvalink-auth-js}"
KEY="sb_publishable_yardstickKey0123456789abcdefg_x"

mkdir -p "$WORK"
if [ ! -f "$WORK/node_modules/@supabase/auth-js/package.json" ] ||
   ! grep -q "\"version\": \"$AUTH_JS_VERSION\"" "$WORK/node_modules/@supabase/auth-js/package.json"; then
  (cd "$WORK" && npm install --no-audit --no-fund --no-save "@supabase/auth-js@$AUTH_JS_VERSION" >/dev/null)
fi
cp "$ROOT/tools/auth_server/auth_js_yardstick.cjs" "$WORK/"

coproc SERVER { exec /usr/bin/python3 "$ROOT/tools/auth_server/auth_server.py" --quiet --publishable-key "$KEY"; }
read -r ADDRESS <&"${SERVER[0]}"
echo "auth server at $ADDRESS; @supabase/auth-js $AUTH_JS_VERSION on node $(node --version)"
status=0
(cd "$WORK" && node auth_js_yardstick.cjs "$ADDRESS" "$KEY") || status=$?
eval "exec ${SERVER[1]}>&-"
wait "$SERVER_PID" || true
exit "$status"
