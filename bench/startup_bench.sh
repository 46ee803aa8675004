#!/usr/bin/env bash
# Start-up time of the app as a user starts it: from the exec to the first paint of the signed-in
# workspace with its library restored (a stored session, the local auth server, Xvfb, an unlocked private
# keyring), median of warm runs, with an empty library and with 5,000 contacts and 50 recipes. The same
# runs give the first frame of any screen; a bare Qt Widgets window of the same size is the floor.
# Usage: bench/startup_bench.sh [RUNS]   (default 9 measured runs after 2 warm-up runs per case)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${1:-9}"
WARMUP=2

if [ -z "${DORVALINK_STARTUP_BENCH_INSIDE:-}" ]; then
  "$ROOT/dev" build >&2
  # A private home, session bus and unlocked keyring, and a virtual screen.
  export DORVALINK_STARTUP_BENCH_INSIDE=1
  exec "$ROOT/tests/keychain/with_private_keyring.sh" \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$ROOT/bench/startup_bench.sh" "$RUNS"
fi

BUILD="$ROOT/build/release"
export QT_QPA_PLATFORM=xcb DORVALINK_ANIMATIONS=off
work="$(mktemp -d)"
server_input="$work/server.input"
mkfifo "$server_input"
python3 "$ROOT/tools/auth_server/auth_server.py" --quiet --publishable-key sb_publishable_startupBenchKey0123456789abcd \
  < "$server_input" > "$work/server.out" &
exec 9> "$server_input"
for _ in $(seq 100); do
  [ -s "$work/server.out" ] && break
  sleep 0.05
done
export DORVALINK_BACKEND_URL="$(head -n 1 "$work/server.out")"
export DORVALINK_BACKEND_KEY=sb_publishable_startupBenchKey0123456789abcd DORVALINK_DEV_HTTP_LOOPBACK=1

now_ns() { date +%s%N; }

# One start: prints "<first frame ms> <workspace ms>" (the latter empty for the bare window).
measure() {
  local start log first workspace
  log="$work/run.log"
  start="$(now_ns)"
  DORVALINK_STARTUP_PROBE=exit timeout 60 "$@" 2> "$log" > /dev/null || true
  first="$(awk '$1 == "startup-probe" && $2 == "first-frame" { print $3; exit }' "$log")"
  workspace="$(awk '$1 == "startup-probe" && $2 == "workspace-painted" { print $3; exit }' "$log")"
  [ -n "$first" ] || { echo "no first frame; the run said:" >&2; cat "$log" >&2; return 1; }
  printf '%s %s\n' "$(( (first - start) / 1000000 ))" "${workspace:+$(( (workspace - start) / 1000000 ))}"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_case() { # name, program...
  local name="$1" i line firsts=() workspaces=()
  shift
  for i in $(seq $((WARMUP + RUNS))); do
    line="$(measure "$@")"
    [ "$i" -le "$WARMUP" ] && continue
    firsts+=("${line%% *}")
    [ -n "${line#* }" ] && workspaces+=("${line#* }")
  done
  printf '%-34s first frame %6s ms   signed-in workspace painted %6s ms   (median of %s)\n' "$name" \
    "$(printf '%s\n' "${firsts[@]}" | median)" \
    "$( ((${#workspaces[@]})) && printf '%s\n' "${workspaces[@]}" | median || echo -)" "$RUNS"
}

seed() { # contacts, recipes
  rm -rf "$XDG_CONFIG_HOME/dorvalink"
  "$BUILD/bench/startup_seed" --contacts "$1" --recipes "$2" --email bench@example.co --password bench-pass1
}

run_case "bare Qt Widgets window (floor)" "$BUILD/bench/startup_bare_window"
seed 0 0
run_case "empty library" "$BUILD/host/dorvalink"
seed 5000 50
run_case "5,000 contacts, 50 recipes" "$BUILD/host/dorvalink"
rm -rf "$work"
