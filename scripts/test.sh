#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs all tests.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$BRAKKA_ROOT"

bash scripts/setup.sh >/dev/null

BUILD="${BUILD_DIR:-build-test}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRAKKA_SANITIZE=ON -DBRAKKA_BUILD_BENCH=OFF >/dev/null
# JUCE's manifest helper loads the freshly linked plug-in during the build; leak reports from that
# short-lived helper are not ours to judge, the tests below run with leak detection on.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$BUILD" -j "$JOBS"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" "$@"
