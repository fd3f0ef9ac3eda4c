#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; figures are seconds of audio per CPU second.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$BRAKKA_ROOT"

bash scripts/setup.sh >/dev/null

BUILD="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAKKA_BUILD_BENCH=ON >/dev/null
targets=$(cd "$BUILD" && ninja -t targets all | grep -oE '^[a-z_]+_bench:' | tr -d ':' | sort -u)
cmake --build "$BUILD" -j "$JOBS" --target $targets
for t in $targets; do
    find "$BUILD/bench" -type f -name "$t" -perm -u+x -exec {} --benchmark_min_time=0.5 \;
done
