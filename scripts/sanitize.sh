#!/usr/bin/env bash
# Builds the game and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $BUILD_DIR) and runs every CTest test there; any report fails the run.
# Not part of scripts/test.sh: the instrumented build is several times slower.
#
# The window tests run without leak checking: under Xvfb, libdbus and the Mesa driver (which
# SDL unloads before exit, so its frames have no module name to suppress by) keep
# allocations until the process ends. Their other reports still count.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}
flags="-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined,float-cast-overflow" "$@"
cmake --build "$BUILD_DIR" -j"$JOBS"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS" -E '^window_'
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" ctest --test-dir "$BUILD_DIR" --output-on-failure -R '^window_'
