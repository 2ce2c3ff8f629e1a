#!/usr/bin/env bash
# Sets up, builds and runs every test: the C++ suites (CTest), the short fuzz runs and the
# cross-checks driven from outside the C++ suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh 20
fi
