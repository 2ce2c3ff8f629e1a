#!/bin/sh
# Runs a command with a virtual X display of its own; exits 77 (skipped) without Xvfb.
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "skipped: Xvfb is not installed (Debian package xvfb)"
  exit 77
fi
dir=$(mktemp -d) || exit 1
# -displayfd: the server takes a free display number itself and writes it once it accepts
# clients, so entries started side by side never race for one. -noreset: the tests connect
# and leave many times; a server resetting after its last client left would refuse the next
# one for a moment.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
waited=0
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$waited" -ge 400 ]; then
    echo "Xvfb did not start:"
    cat "$dir/log"
    kill "$server" 2>/dev/null
    rm -rf "$dir"
    exit 1
  fi
  sleep 0.05
  waited=$((waited + 1))
done
DISPLAY=:$(head -n 1 "$dir/display") "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
