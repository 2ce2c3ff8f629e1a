#!/bin/sh
# Runs a command with a virtual X display of its own; exits 77 (skipped) without xvfb-run.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is not installed (Debian package xvfb)"
  exit 77
fi
# -noreset: the tests connect and leave many times; a server resetting after its last client
# left would refuse the next one for a moment.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"
