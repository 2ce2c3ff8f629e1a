#!/usr/bin/env bash
# An online battle on this machine: starts the stand-in game server on loopback and two game
# windows with their own data folders (so two accounts), and stops the server when both
# windows are closed. With --robot there is one window: nobody else searches, so the robot
# joins after 8 s.
#
#   scripts/play-online.sh [--robot] [--port N] [game flags ...]
#
# Game flags (for example --window 540x960 or --lang ja) go to every window.
set -euo pipefail
cd "$(dirname "$0")/.."

PORT=7350
ROBOT=0
GAME_FLAGS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --robot) ROBOT=1 ;;
    --port) PORT="$2"; shift ;;
    --port=*) PORT="${1#--port=}" ;;
    *) GAME_FLAGS+=("$1") ;;
  esac
  shift
done

scripts/setup.sh
scripts/build.sh >/dev/null

# The game's own server key from the build settings; it is passed on, never printed.
KEY=$(sed -n 's/.*kServerKey = "\(.*\)";.*/\1/p' build/generated/BuildSettings.h)
if [ -z "$KEY" ]; then
  echo "play-online: no server key in build/generated/BuildSettings.h" >&2
  exit 1
fi

work=$(mktemp -d)
server_pid=""
game_pids=()
cleanup() {
  for p in "${game_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

node tests/server/server.js --host 127.0.0.1 --port "$PORT" --key "$KEY" --matchmaker-interval 1 --quiet &
server_pid=$!
for _ in $(seq 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "play-online: the stand-in server did not start (is port $PORT free?)" >&2
    exit 1
  fi
  sleep 0.1
done

players=2
[ "$ROBOT" = 1 ] && players=1
for n in $(seq "$players"); do
  build/tintfeud --server "127.0.0.1:$PORT" --data-dir "$work/player$n" "${GAME_FLAGS[@]}" &
  game_pids+=($!)
done
echo "play-online: $players game window(s) on the stand-in server at 127.0.0.1:$PORT; choose Online Battle and a size."
status=0
for p in "${game_pids[@]}"; do wait "$p" || status=$?; done
game_pids=()
exit "$status"
