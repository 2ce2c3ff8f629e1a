#!/usr/bin/env bash
# Sets up, builds and runs every test: short runs of every fuzz target, then CTest (the C++
# suites and the checks driven from outside them: the nakama-js cross-check, the stand-in
# server's rules, the window build under Xvfb and the end-to-end walk).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# CI builds with warnings as errors: the tree stays warning-free.
scripts/build.sh -DTINTFEUD_WERROR=ON
if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh 20
fi
ctest --test-dir build --output-on-failure -j"$(nproc)"
